// The words of a Windows PC: printers as Windows lists them, Windows' own paths (~\ under
// USERPROFILE), "/?" for help, and the manual pages as the HTML files the release holds.
#include "platform/systemwords.h"

namespace platform {

namespace {

constexpr SystemOptionWord optionWords[] = {
    {"/?", 'h'},
};

} // namespace

std::span<const SystemOptionWord> systemOptionWords() { return optionWords; }

extern const char printerDestinationWords[] =
    "a path kept as a file (C:\\..., .\\, ..\\, ~\\ for USERPROFILE, \\\\server\\share\\... or the same with "
    "slashes), or a printer as Windows lists it in Settings, Printers & scanners (-P \"Office Printer\", or "
    "\\\\server\\name for a shared one)";
extern const char printerHelpNote[] =
    "On Windows the card goes, without -P, to the Windows default printer, each card as one RAW job.";
extern const char unknownPrinterWords[] =
    "Windows knows no printer of that name (Settings, Printers & scanners lists the printers; a path such as "
    ".\\card.txt keeps the card in a file)";
extern const char noHomeWords[] = "USERPROFILE is not set, so ~\\ leads nowhere";
extern const char keepInFileWords[] = "a path such as .\\card.txt keeps the card in a file";
extern const char filesHelpNote[] =
    "On Windows a file that another program holds open (a list shown in a spreadsheet, say) ends the run before "
    "anything changes, with \"In use by another program\".";
extern const char manualPageEnding[] = ".html";

} // namespace platform
