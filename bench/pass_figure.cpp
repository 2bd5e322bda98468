// One whole pass of the calculator on the scripted backend, timed inside the program's own process.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"
#include "platform/script.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

namespace bench {

namespace {

constexpr int passRuns = 51;

std::vector<int> typedLine(std::string_view text) { return script::keysOf(text) + std::vector<int>{13}; }

// The worked example through the "Other" type and coefficient .4, the insert wanted, its six details,
// and the key that prints the card.
std::vector<int> wholePassKeys() {
    std::vector<int> keys;
    for (std::string_view line : {"30-06", "150", ".308", "2900", "1.5", "200", "300", "8", ".4", "Y", "No. 210",
                                  "Federal", "H335", "26.7", "FMJ", "Sierra"})
        keys = keys + typedLine(line);
    return keys + std::vector<int>{' '};
}

} // namespace

void measureScriptedPass() {
    const char* figure = "vorlanx: one scripted pass, data entry to printed card (median)";
    const std::vector<int> keys = wholePassKeys();
    std::vector<double> times;
    for (int run = 0; run < passRuns; ++run) {
        script::Transcript transcript = script::run(keys, [] {
            vorlanx::startConsole();
            const double start = now();
            vorlanx::calculateBullet();
            const double seconds = now() - start;
            std::fprintf(stderr, "%.9f\n", seconds);
        });
        if (transcript.ranOutOfKeys || transcript.printer.find("CARTRIDGE 30-06") == std::string::npos) {
            addFailure(figure, "no printed card");
            return;
        }
        times.push_back(std::strtod(transcript.stderrText.c_str(), nullptr));
    }
    addFigure(figure, median(times) * 1e6, "us", std::nullopt);
}

} // namespace bench
