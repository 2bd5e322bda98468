#include <string>

#include "platform/commandline.h"
#include "platform/systemwords.h"
#include "ties/flow.h"

namespace ties {
namespace {

// The help, with what the system's files do differently; laid out only when it is asked for.
std::string usage() {
    return platform::helpText({.program = "ties",
                               .description = "Settles the ties of the ranked result list RESULT.TXT in the current "
                                              "folder, with the criteria of RULES.TIE (defined on the first run), and "
                                              "writes the finished list to RESULT.FIN; the list of the run before is "
                                              "kept as RESULT.OLD.",
                               .note = platform::filesHelpNote,
                               .manualTopics = "the files and the dialog"});
}

} // namespace
} // namespace ties

// The command line is settled before any file or the terminal is touched: a run moves an earlier
// RESULT.FIN to RESULT.OLD at its start, so a mistyped option must never get that far.
int main(int argc, char** argv) {
    platform::readCommandLine(argc, argv, {}, "ties", ties::usage);
    ties::runTies();
}
