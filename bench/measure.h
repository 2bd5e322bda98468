// Clocks, medians, scratch folders, the peak memory of a program run under the driver's wrapper, and
// the private print scheduler the printing figures use.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/cups_scheduler.h"

namespace bench {

// Seconds on a monotonic clock.
double now();

double median(std::vector<double> values);

// A fresh folder under /tmp, removed with everything in it when it goes.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The driver itself, which a pty can start as the wrapper below.
std::string driverPath();

// The wrapper's arguments: run program (with its arguments) as a child, then write its peak resident memory and its wall time
// from fork to exit to reportPath. The wrapper is started in the program's place, so the program keeps
// its terminal, and the times are the program's own, whenever the pty's reader notices the end.
std::vector<std::string> wrapperArguments(const std::string& reportPath, const std::string& program,
                                          const std::vector<std::string>& arguments = {});

// True when argv asks for the wrapper; it then runs it and gives the program's exit status.
bool isWrapper(int argc, char** argv);
int runWrapper(int argc, char** argv);

struct WrapperReport {
    long peakKb = -1; // -1: no report
    double seconds = 0;
};
WrapperReport readWrapperReport(const std::string& reportPath);

// True when the two files hold the same bytes.
bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// How runQuietly runs a program: in this folder (when not empty), with these environment entries
// ahead of the driver's own, and with its standard error thrown away too when quietErrors.
struct QuietRun {
    std::string folder;
    std::vector<std::string> environment;
    bool quietErrors = false;
};

// Runs a program to its end with no terminal and nothing on its standard input and output; its exit
// status, or -1.
int runQuietly(const std::vector<std::string>& argv, const QuietRun& how = {});

// Starts the private scheduler with one queue, "bench"; false, with the figure's row marked as not
// measured and why, when this process cannot run one.
bool startBenchQueue(testsupport::CupsScheduler& cups, std::string_view figure);

} // namespace bench
