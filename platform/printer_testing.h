// Test seams of the real printer port (printer_posix.cpp): other device paths, and its failure mapping.
// The programs never call these; they always use /dev/lp0, else /dev/usb/lp0.
#pragma once
#include <string>
#include <vector>

#include "platform/printer.h"

namespace platform {

// Closes the port and makes the next use try these paths, in order, instead of the printer's.
void setPrinterPathsForTest(std::vector<std::string> paths);

// What a refused byte means: errno from the write, and the port's LPGETSTATUS bits (-1 when the
// port gave none).
PrinterStatus printerFailureOf(int error, int lpStatus);

} // namespace platform
