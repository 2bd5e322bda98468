// The printer port: the first parallel printer, opened at first use, bytes sent raw and unbuffered.
// printer_posix.cpp drives the real device; printer_script.cpp captures the bytes for tests.
#pragma once
#include <cstdint>

namespace platform {

enum class PrinterStatus { ok, unavailable, timeout, outOfPaper, fault, ioError };

// Sends one byte, opening the port first if needed. Anything but ok means the byte was not taken.
PrinterStatus printerSend(std::uint8_t byte);

// Closes the port if it is open (also done at program end).
void printerClose();

// Chooses where the printer's bytes go, ahead of the environment (a command-line choice): a value
// that starts with "/" is a path opened as the port, any other names a CUPS destination.
void setPrinterDestination(const char* destination);

} // namespace platform
