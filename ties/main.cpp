#include "platform/commandline.h"
#include "ties/flow.h"

namespace ties {
namespace {

constexpr char usage[] =
    "Usage: ties\n"
    "       ties -h | -V\n"
    "Settles the ties of the ranked result list RESULT.TXT in the current folder,\n"
    "with the criteria of RULES.TIE (defined on the first run), and writes the\n"
    "finished list to RESULT.FIN; the list of the run before is kept as RESULT.OLD.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "See ties(1) for the files and the dialog.\n";

} // namespace
} // namespace ties

// The command line is settled before any file or the terminal is touched: a run moves an earlier
// RESULT.FIN to RESULT.OLD at its start, so a mistyped option must never get that far.
int main(int argc, char** argv) {
    platform::readCommandLine(argc, argv, {}, "ties", ties::usage);
    ties::runTies();
}
