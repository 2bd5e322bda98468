#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/exitstatus.h"
#include "platform/printer.h"
#include "platform/version.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

namespace vorlanx {
namespace {

enum Option { help, version, printer };

constexpr platform::OptionSpec options[] = {
    {'h', "help", false, help},
    {'V', "version", false, version},
    {'P', "printer", true, printer},
};

constexpr char usage[] =
    "Usage: vorlanx [-P DEST]\n"
    "       vorlanx -h | -V\n"
    "A rifle trajectory calculator for an 80x25 colour text screen.\n"
    "\n"
    "  -P, --printer DEST  print the load card on DEST: a path (starting with /) written as the\n"
    "                      printer port, or the name of a CUPS destination\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "See vorlanx(1) for the screens, the keys and the printer.\n";

} // namespace
} // namespace vorlanx

// The command line is settled before the terminal is taken: a help or a usage error draws nothing.
int main(int argc, char** argv) {
    std::vector<platform::FoundOption> found;
    std::string reason;
    if (!platform::parseCommandLine(argc, argv, vorlanx::options, found, reason)) platform::exitWithUsageError(reason);
    const char* destination = nullptr;
    bool wantHelp = false;
    bool wantVersion = false;
    for (const platform::FoundOption& option : found) {
        wantHelp = wantHelp || option.id == vorlanx::help;
        wantVersion = wantVersion || option.id == vorlanx::version;
        if (option.id == vorlanx::printer) destination = option.value;
    }
    if (wantHelp) {
        std::fputs(vorlanx::usage, stdout);
        return platform::exitNormal;
    }
    if (wantVersion) {
        std::puts("vorlanx " PROGRAM_VERSION);
        return platform::exitNormal;
    }
    if (destination != nullptr) platform::setPrinterDestination(destination);
    vorlanx::startConsole();
    vorlanx::runCalculator();
}
