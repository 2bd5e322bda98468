// The driver's clocks, medians, scratch folders, its peak-memory wrapper and its print scheduler.
#include "bench/measure.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>

#include "bench/table.h"

extern char** environ;

namespace bench {

namespace {

constexpr const char* wrapperFlag = "--measure";

// The pointers borrow the strings' own storage, so the arguments must outlive the result and stay
// unchanged. The closing null is what execv needs to find the end of the list.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Taken by value, so sorting leaves the caller's order alone. An even count averages the two
// middle values: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array. When it
    // fails, path stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/bench_XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) path = made;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string driverPath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

std::vector<std::string> wrapperArguments(const std::string& reportPath, const std::string& program,
                                          const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {wrapperFlag, reportPath, program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

bool isWrapper(int argc, char** argv) { return argc >= 4 && std::strcmp(argv[1], wrapperFlag) == 0; }

int runWrapper(int, char** argv) {
    const double start = now();
    pid_t child = ::fork();
    if (child < 0) return 127;
    if (child == 0) {
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double seconds = now() - start;
    if (FILE* report = std::fopen(argv[2], "w")) {
        std::fprintf(report, "%ld %.9f\n", usage.ru_maxrss, seconds);
        std::fclose(report);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

WrapperReport readWrapperReport(const std::string& reportPath) {
    std::ifstream file(reportPath);
    WrapperReport report;
    // Set again here because a failed read can leave another value in peakKb, and callers test it
    // for below zero.
    if (!(file >> report.peakKb >> report.seconds)) report.peakKb = -1;
    return report;
}

bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (std::filesystem::file_size(a) != std::filesystem::file_size(b)) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}

int runQuietly(const std::vector<std::string>& arguments, const QuietRun& how) {
    auto argv = argvOf(arguments);
    std::vector<std::string> entries = how.environment;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    auto envp = argvOf(entries);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        if (how.quietErrors) ::dup2(null, 2);
        if (!how.folder.empty() && ::chdir(how.folder.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool startBenchQueue(testsupport::CupsScheduler& cups, std::string_view figure) {
    if (!testsupport::CupsScheduler::canRun()) {
        addFailure(figure, "a private cupsd needs root");
        return false;
    }
    if (!cups.start() || !cups.addQueue("bench")) {
        // The reason lands in the table's value column, which grows to its longest entry, so it is
        // cut to 60 characters.
        addFailure(figure, "no private scheduler: " + cups.why().substr(0, 60));
        return false;
    }
    return true;
}

} // namespace bench
