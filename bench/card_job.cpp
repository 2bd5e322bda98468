// The printing benchmark's helper, on the real printer port: the worked example's card sent to a CUPS
// destination again and again, each job timed from the card's end to the scheduler accepting it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/printer.h"
#include "testsupport/workedcard.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// card_job DESTINATION CARDS REPORT: writes, one a line, each card's time from its hand-over to the
// scheduler accepting it, in seconds (the first with libcups loaded).
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform::setPrinterDestination(argv[1]);
    const int cards = std::atoi(argv[2]);
    std::FILE* report = std::fopen(argv[3], "w");
    if (report == nullptr) return 2;
    const std::string card = testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards.");
    for (int run = 0; run < cards; ++run) {
        const double started = now();
        if (platform::printerSendCard(card, "vorlanx load card: 30-06") != platform::PrinterStatus::ok) return 1;
        std::fprintf(report, "%.9f\n", now() - started);
    }
    return std::fclose(report) == 0 ? 0 : 1;
}
