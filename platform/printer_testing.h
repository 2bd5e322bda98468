// Test seams of the real printer port (printer_posix.cpp, cupsqueue_posix.cpp): other device paths,
// another libcups, and the rules that turn what the system reports into a printer status.
// The programs never call these; they always use /dev/lp0, else /dev/usb/lp0, and libcups.so.2.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace platform {

// Closes the port and makes the next use try these paths, in order, instead of the printer's.
void setPrinterPathsForTest(std::vector<std::string> paths);

// Makes the next CUPS use load this library instead of libcups.so.2 (a missing one: no libcups).
void setCupsLibraryForTest(const char* soname);

// What a refused byte means: errno from the write, and the port's LPGETSTATUS bits (-1 when the
// port gave none).
PrinterStatus printerFailureOf(int error, int lpStatus);

// Where the bytes go, from the command-line choice (empty: none) and the environment.
enum class RouteKind { path, queue, cupsDefaultThenPorts };
struct PrinterRoute {
    RouteKind kind;
    std::string name;   // the path or the destination; empty for the default
    std::string origin; // where the choice came from: "-P" or the variable's name; empty for the default
};
PrinterRoute choosePrinterRoute(std::string_view chosen, const char* (*lookup)(const char* variable));

// The path a chosen value names ("/", "./", "../" or "~/" first, "~" taken from home), or nothing
// when it names a CUPS destination. A "~/" path without a home (unset or empty) is the empty path,
// which names no file.
std::optional<std::string> printerPathOf(std::string_view value, const char* home);

// Whether a path could take the card, looked at without opening or making anything; folder gets the
// folder (or, for a missing device, the path) that the verdict is about.
PrinterChoice checkPrinterPath(const std::string& path, std::string& folder);

// A queue's words for a refusal: its state message, then its state reasons (keywords joined by
// ","), "none" and one that only repeats the message left out, all joined by ", ".
std::string queueReasonOf(std::string_view message, std::string_view reasons);

// What a destination's state means for a job: printer-is-accepting-jobs, printer-state (3 idle,
// 4 processing, 5 stopped) and printer-state-reasons as libcups gives them (keywords joined by ",").
PrinterStatus queueFailureOf(bool accepting, int state, std::string_view reasons);

// What a refused or failed request means, from libcups's last IPP status.
PrinterStatus requestFailureOf(int ippStatus);

} // namespace platform
