#include "platform/commandline.h"
#include "platform/printer.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

namespace vorlanx {
namespace {

enum Option { printer };

constexpr platform::AcceptedOption options[] = {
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
    for (const platform::FoundOption& option : platform::readCommandLine(argc, argv, vorlanx::options, "vorlanx", vorlanx::usage))
        if (option.id == vorlanx::printer) platform::setPrinterDestination(option.value);
    vorlanx::startConsole();
    vorlanx::runCalculator();
}
