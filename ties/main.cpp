#include <cstdio>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/exitstatus.h"
#include "platform/version.h"
#include "ties/flow.h"

namespace ties {
namespace {

enum Option { help, version };

constexpr platform::OptionSpec options[] = {
    {'h', "help", false, help},
    {'V', "version", false, version},
};

constexpr char usage[] =
    "Usage: ties\n"
    "       ties -h | -V\n"
    "Settles the ties of the ranked result list RESULT.TXT in the current folder, with the criteria\n"
    "of RULES.TIE (defined on the first run), and writes the finished list to RESULT.FIN.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "See ties(1) for the files and the dialog.\n";

} // namespace
} // namespace ties

// The command line is settled before any file or the terminal is touched: a run deletes an earlier
// RESULT.FIN at its start, so a mistyped option must never get that far.
int main(int argc, char** argv) {
    std::vector<platform::FoundOption> found;
    std::string reason;
    if (!platform::parseCommandLine(argc, argv, ties::options, found, reason)) platform::exitWithUsageError(reason);
    bool wantHelp = false;
    bool wantVersion = false;
    for (const platform::FoundOption& option : found) {
        wantHelp = wantHelp || option.id == ties::help;
        wantVersion = wantVersion || option.id == ties::version;
    }
    if (wantHelp) {
        std::fputs(ties::usage, stdout);
        return platform::exitNormal;
    }
    if (wantVersion) {
        std::puts("ties " PROGRAM_VERSION);
        return platform::exitNormal;
    }
    ties::runTies();
}
