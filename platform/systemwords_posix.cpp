// The words of a POSIX desk: CUPS destinations and lpstat, paths from / and ~/ (HOME), man pages.
#include "platform/systemwords.h"

namespace platform {

// A POSIX command line has only its dashed options.
std::span<const SystemOptionWord> systemOptionWords() { return {}; }

extern const char printerDestinationWords[] =
    "a path (starting with /, ./, ../ or ~/) kept as a file or written as the printer port, or the name of a CUPS "
    "destination";
extern const char printerHelpNote[] = "";
extern const char unknownPrinterWords[] =
    "CUPS knows no printer of that name (\"lpstat -p\" lists the printers; a path such as ./card.txt keeps the card "
    "in a file)";
extern const char noHomeWords[] = "HOME is not set, so ~/ leads nowhere";
extern const char keepInFileWords[] = "a path such as ./card.txt keeps the card in a file";
extern const char filesHelpNote[] = "";
extern const char manualPageEnding[] = "(1)";

} // namespace platform
