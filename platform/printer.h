// The printer port: where a card goes (a device, FIFO or file, or a CUPS destination), chosen at first
// use, and each card sent to it whole as one job. printer_posix.cpp drives the real ports and queues;
// terminal_script.cpp captures the cards for tests.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// stopped: the user broke the sending off (the job, if one was begun, is cancelled).
enum class PrinterStatus { ok, unavailable, timeout, outOfPaper, fault, ioError, diskFull, stopped };

// Sends the card's bytes unchanged as one job, opening the port first if needed: a CUPS destination
// receives them as one job with this title (code page 437 text); a plain file gets them appended in
// one write under an exclusive lock, and a write that fails partway is cut back, so the file holds
// the card whole or not at all; a device or FIFO is written one byte at a time. Anything but ok
// means the printer did not take the whole card; the port is then closed, so the next card opens it
// afresh, as it always does a plain file (made again if it was moved away). stopRequested, when given, is asked while a printer keeps the program waiting; a yes
// breaks the sending off with stopped.
PrinterStatus printerSendCard(std::string_view card, std::string_view title, bool (*stopRequested)() = nullptr);

// Appends the card to the plain file at path as a chosen path takes a card (made when missing, one
// write under the lock, cut back on failure), whatever printer is chosen. fullPath gets the file's
// path from the root, for telling the user where the card is.
PrinterStatus printerKeepCard(const std::string& path, std::string_view card, std::string& fullPath);

// Closes the port if it is open (also done at program end).
void printerClose();

// Chooses where the cards go, ahead of the environment (a command-line choice): a value that starts
// with "/", "./", "../" or "~/" (HOME) is a path opened as the port, any other names a CUPS
// destination.
void setPrinterDestination(const char* destination);

// Names the program's own environment variable, read before lp's LPDEST and PRINTER; like the
// command-line choice, and unlike those two, it may hold a path. Without one only LPDEST and PRINTER
// are read.
void setPrinterVariable(const char* variable);

// What a look at a destination chosen on purpose (the command line or the program's variable)
// finds before anything is printed. Nothing is opened or made by the look.
enum class PrinterChoice {
    usable,         // also: nothing chosen, or no scheduler to ask (the card's failure tells later)
    unknownQueue,   // the CUPS scheduler knows no destination of this name
    missingFolder,  // the path's folder does not exist
    notAFolder,     // what should be the path's folder is a file (or another thing that is no folder)
    readOnlyFolder, // the path's folder cannot be written
    isAFolder,      // the path is a folder
    notWritable,    // the path exists and cannot be written (no permission)
    missingDevice,  // the path is under /dev and nothing is there
    ownTerminal,    // the path is the program's own terminal
    noHome,         // a "~/" path with HOME unset or empty
};
struct PrinterChoiceCheck {
    PrinterChoice verdict = PrinterChoice::usable;
    std::string chosen;           // the value as the user gave it
    std::string name;             // the destination or the path as it is opened (~ from HOME)
    std::string folder;           // for the folder verdicts: the folder looked at
    bool fromCommandLine = false; // else from the program's variable
};
PrinterChoiceCheck checkChosenPrinter();

// The printer's own words on why it did not take the last card (a CUPS queue's state message and
// reasons, e.g. "toner change" or "paused", the scheduler not answering, or the system's reason for
// a path), for failure reports; empty when it gave none.
std::string_view printerRefusalReason();

// The destination the port uses or last tried, as a user names it (a CUPS destination or a path,
// the paths tried when none opened), with where the choice came from (", from LPDEST"), for failure
// reports; empty before the first use.
std::string_view printerDestinationName();

} // namespace platform
