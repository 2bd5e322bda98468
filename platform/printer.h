// The printer port: where the printed bytes go (a device, FIFO or file, or a CUPS destination), opened
// at first use, and the jobs they form. printer_posix.cpp drives the real ports and queues;
// terminal_script.cpp captures the bytes and jobs for tests.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

enum class PrinterStatus { ok, unavailable, timeout, outOfPaper, fault, ioError };

// Hands over one byte, opening the port first if needed. Anything but ok means the byte was not
// taken. A device, FIFO or file takes it at once; a CUPS destination keeps it for the job.
PrinterStatus printerSend(std::uint8_t byte);

// Ends the job the bytes since the last end form: a CUPS destination receives them now as one job
// with this title (code page 437 text); a device, FIFO or file already has them.
PrinterStatus printerEndJob(std::string_view title);

// Closes the port if it is open (also done at program end). Bytes of a job not ended are dropped.
void printerClose();

// Chooses where the printer's bytes go, ahead of the environment (a command-line choice): a value
// that starts with "/" is a path opened as the port, any other names a CUPS destination.
void setPrinterDestination(const char* destination);

// The destination the port uses or last tried, as a user names it (a CUPS destination or a path,
// the paths tried when none opened), for failure reports; empty before the first use.
std::string_view printerDestinationName();

} // namespace platform
