// The printer port: where the printed bytes go (a device, FIFO or file, or a CUPS destination), opened
// at first use, and the jobs they form. printer_posix.cpp drives the real ports and queues;
// terminal_script.cpp captures the bytes and jobs for tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class PrinterStatus { ok, unavailable, timeout, outOfPaper, fault, ioError, diskFull };

// Hands over one byte, opening the port first if needed. Anything but ok means the byte was not
// taken. A device, FIFO or file takes it at once; a CUPS destination keeps it for the job.
PrinterStatus printerSend(std::uint8_t byte);

// Ends the job the bytes since the last end form: a CUPS destination receives them now as one job
// with this title (code page 437 text); a device, FIFO or file already has them.
PrinterStatus printerEndJob(std::string_view title);

// Closes the port if it is open (also done at program end). Bytes of a job not ended are dropped.
void printerClose();

// Chooses where the printer's bytes go, ahead of the environment (a command-line choice): a value
// that starts with "/", "./", "../" or "~/" (HOME) is a path opened as the port, any other names a
// CUPS destination.
void setPrinterDestination(const char* destination);

// Names the program's own environment variable, read before lp's LPDEST and PRINTER; like the
// command-line choice, and unlike those two, it may hold a path. Without one only LPDEST and PRINTER
// are read.
void setPrinterVariable(const char* variable);

// What a look at a destination chosen on purpose (the command line or the program's variable)
// finds before anything is printed. Nothing is opened or made by the look.
enum class PrinterChoice {
    usable,            // also: nothing chosen, or no scheduler to ask (the card's failure tells later)
    unknownQueue,      // the CUPS scheduler knows no destination of this name
    missingFolder,     // the path's folder does not exist
    readOnlyFolder,    // the path's folder cannot be written
    notWritable,       // the path exists and cannot be written (a folder, no permission)
    ownTerminal,       // the path is the program's own terminal
};
struct PrinterChoiceCheck {
    PrinterChoice verdict = PrinterChoice::usable;
    std::string name;            // the destination or the path as it is opened (~ from HOME)
    std::string folder;          // for the folder verdicts: the folder looked at
    bool fromCommandLine = false; // else from the program's variable
};
PrinterChoiceCheck checkChosenPrinter();

// The printer's own words on why it did not take the last job or byte (a CUPS queue's state message
// and reasons, e.g. "toner change" or "paused"), for failure reports; empty when it gave none.
std::string_view printerRefusalReason();

// The destination the port uses or last tried, as a user names it (a CUPS destination or a path,
// the paths tried when none opened), for failure reports; empty before the first use.
std::string_view printerDestinationName();

} // namespace platform
