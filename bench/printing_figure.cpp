// One load card through a private CUPS scheduler, timed in the real printer port (bench/card_job.cpp).
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"
#include "testsupport/cups_scheduler.h"

namespace bench {

namespace {

constexpr int cards = 21;

} // namespace

void measureCardJob() {
    const char* first = "vorlanx: first card of a run to a CUPS queue, first byte to job accepted (libcups loaded)";
    const char* each = "vorlanx: one card to a CUPS queue, card done to job accepted (median of 20)";
    testsupport::CupsScheduler cups;
    if (!startBenchQueue(cups, each)) return;
    ScratchFolder scratch;
    const std::string report = (scratch.path / "times").string();
    // The helper inherits the scheduler's client settings and nothing of the desk's; the desk's come
    // back afterwards, unset where they were unset, for the benchmarks that follow.
    std::vector<std::pair<std::string, std::optional<std::string>>> desk;
    for (const std::string& entry : cups.clientEnvironment()) {
        const std::size_t equals = entry.find('=');
        std::string variable = entry.substr(0, equals);
        const char* old = std::getenv(variable.c_str());
        desk.emplace_back(variable, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(variable.c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    const int status = runQuietly({BENCH_BUILD_DIR "/src/bench/card_job", "bench", std::to_string(cards), report});
    for (const auto& [variable, old] : desk)
        if (old) ::setenv(variable.c_str(), old->c_str(), 1);
        else ::unsetenv(variable.c_str());
    std::ifstream in(report);
    std::vector<double> times;
    for (double seconds = 0; in >> seconds;) times.push_back(seconds);
    if (status != 0 || times.size() != static_cast<std::size_t>(cards) || !cups.waitForJobs("bench", cards)) {
        addFailure(each, "the cards did not all print");
        return;
    }
    addFigure(first, times.front() * 1000, "ms", std::nullopt);
    times.erase(times.begin());
    addFigure(each, median(times) * 1000, "ms", std::nullopt);
}

} // namespace bench
