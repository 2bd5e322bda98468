#include <cstdio>
#include <string>

#include "platform/commandline.h"
#include "platform/exitstatus.h"
#include "platform/printer.h"
#include "platform/systemwords.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

namespace vorlanx {
namespace {

enum Option { printer };

constexpr platform::AcceptedOption options[] = {
    {'P', "printer", true, printer},
};

// The help, with the system's words for where a card can go and how printing differs there; laid
// out only when it is asked for.
std::string usage() {
    const platform::HelpOption rows[] = {
        {"-P, --printer DEST", std::string("print the load card on DEST: ") + platform::printerDestinationWords},
    };
    return platform::helpText({.program = "vorlanx",
                               .operands = "[-P DEST]",
                               .description = "A rifle trajectory calculator for an 80x25 colour text screen.",
                               .options = rows,
                               .note = platform::printerHelpNote,
                               .manualTopics = "the screens, the keys and the printer"});
}

// The calculator's own printer setting, read after -P and before lp's LPDEST and PRINTER.
constexpr char printerVariable[] = "VORLANX_PRINTER";

// What the start says about a printer chosen on purpose that cannot take a card; the folder (or the
// device) looked at follows the text when the row has a closing text, and the way to keep the card
// in a file follows in parentheses when the row asks for it. The system's own words say what it
// does not know and where its printers are listed.
struct ChoiceMessage {
    platform::PrinterChoice verdict;
    const char* text;
    const char* afterFolder; // nullptr: the folder is not named
    bool keepInFile;
};
constexpr ChoiceMessage choiceMessages[] = {
    {platform::PrinterChoice::unknownQueue, platform::unknownPrinterWords, nullptr, false},
    {platform::PrinterChoice::missingFolder, "the folder ", " does not exist", false},
    {platform::PrinterChoice::notAFolder, "", " is a file, not a folder", false},
    {platform::PrinterChoice::readOnlyFolder, "the folder ", " cannot be written", false},
    {platform::PrinterChoice::isAFolder, "that is a folder, not a file", nullptr, true},
    {platform::PrinterChoice::notWritable, "that file cannot be written", nullptr, true},
    {platform::PrinterChoice::missingDevice, "no printer device ", "", false},
    {platform::PrinterChoice::ownTerminal, "that is this program's own terminal", nullptr, true},
    {platform::PrinterChoice::noHome, platform::noHomeWords, nullptr, true},
};

// A printer the user chose that cannot take the card is said before the terminal is taken, not
// after the card's seven entries and six details have been typed. Every name in the line comes
// from the platform with its control characters escaped.
void checkPrinterChoice() {
    const platform::PrinterChoiceCheck check = platform::checkChosenPrinter();
    for (const ChoiceMessage& message : choiceMessages) {
        if (message.verdict != check.verdict) continue;
        std::string line = check.fromCommandLine ? "-P " : std::string(printerVariable) + "=";
        line.append(check.chosen).append(": ").append(message.text);
        if (message.afterFolder != nullptr) line.append(check.folder).append(message.afterFolder);
        if (message.keepInFile) line.append(" (").append(platform::keepInFileWords).append(")");
        std::fprintf(stderr, "vorlanx: %s\n", line.c_str());
        endCalculator(platform::exitUsage);
    }
}

} // namespace
} // namespace vorlanx

// The command line and the printer chosen are settled here, before the run takes the terminal: a
// help, a usage error or a printer that cannot be used draws nothing. The run itself, from taking
// the terminal to its end, is runCalculator's.
int main(int argc, char** argv) {
    platform::setPrinterVariable(vorlanx::printerVariable);
    for (const platform::FoundOption& option : platform::readCommandLine(argc, argv, vorlanx::options, "vorlanx", vorlanx::usage))
        if (option.id == vorlanx::printer) platform::setPrinterDestination(option.value);
    vorlanx::checkPrinterChoice();
    vorlanx::runCalculator();
}
