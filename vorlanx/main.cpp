#include <cstdio>
#include <string>

#include "platform/commandline.h"
#include "platform/exitstatus.h"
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
    "  -P, --printer DEST  print the load card on DEST: a path (starting with /, ./,\n"
    "                      ../ or ~/) kept as a file or written as the printer port,\n"
    "                      or the name of a CUPS destination\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "See vorlanx(1) for the screens, the keys and the printer.\n";

// The calculator's own printer setting, read after -P and before lp's LPDEST and PRINTER.
constexpr char printerVariable[] = "VORLANX_PRINTER";

// What the start says about a printer chosen on purpose that cannot take a card; the folder (or the
// device) looked at follows the text when the row has a closing text.
struct ChoiceMessage {
    platform::PrinterChoice verdict;
    const char* text;
    const char* afterFolder; // nullptr: the folder is not named
};
constexpr ChoiceMessage choiceMessages[] = {
    {platform::PrinterChoice::unknownQueue,
     "CUPS knows no printer of that name (\"lpstat -p\" lists the printers; a path such as ./card.txt keeps the card "
     "in a file)",
     nullptr},
    {platform::PrinterChoice::missingFolder, "the folder ", " does not exist"},
    {platform::PrinterChoice::notAFolder, "", " is a file, not a folder"},
    {platform::PrinterChoice::readOnlyFolder, "the folder ", " cannot be written"},
    {platform::PrinterChoice::isAFolder,
     "that is a folder, not a file (a path such as ./card.txt keeps the card in a file)", nullptr},
    {platform::PrinterChoice::notWritable,
     "that file cannot be written (a path such as ./card.txt keeps the card in a file)", nullptr},
    {platform::PrinterChoice::missingDevice, "no printer device ", ""},
    {platform::PrinterChoice::ownTerminal,
     "that is this program's own terminal (a path such as ./card.txt keeps the card in a file)", nullptr},
    {platform::PrinterChoice::noHome, "HOME is not set, so ~/ leads nowhere (a path such as ./card.txt keeps the card "
     "in a file)", nullptr},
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
