// A Windows program of the tests (cross-built by the Linux build, run under Wine): the Windows printer
// port's own seams (platform/printer_windows_testing.h) on a printer Windows lists, one per command
// line, each printing what it gave on one line.
//
//   printer_probe.exe route NAME             the way a card would go: "raw" or "gdi"
//   printer_probe.exe draw NAME CARD TITLE   the card (a file's bytes) drawn on one page through GDI:
//                                            the status ("ok" or another) and the printer's words
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/printer_windows_testing.h"

namespace {

const char* const statuses[] = {"ok", "unavailable", "timeout", "outOfPaper", "fault", "ioError", "diskFull", "stopped"};

int probe(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "route" && argc == 3) {
        std::printf("%s\n", platform::cardRouteOfPrinter(argv[2]) == platform::CardRoute::raw ? "raw" : "gdi");
    } else if (command == "draw" && argc == 5) {
        std::ifstream file(argv[3], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "printer_probe: no card at %s\n", argv[3]);
            return 2;
        }
        const std::string card{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const platform::PrinterStatus status = platform::drawCardOnPrinter(argv[2], card, argv[4]);
        std::printf("%s %s\n", statuses[static_cast<int>(status)], std::string(platform::printerRefusalReason()).c_str());
    } else {
        std::fprintf(stderr, "printer_probe: unknown command\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) { return probe(argc, argv); }
