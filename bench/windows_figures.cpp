// The Windows build's figure, measured under Wine in a pty: exec to the complete title screen. Wine
// starts its server with the prefix and keeps it while programs run; the first start, which also
// brings the server up, is left out.
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"
#include "testsupport/pty_session.h"
#include "testsupport/wine_prefix.h"

namespace bench {

namespace {

const std::string windowsVorlanx = BENCH_WINDOWS_BUILD_DIR "/vorlanx.exe";
constexpr int wineRuns = 10;

} // namespace

void measureWineStartUp() {
    const char* figure = "vorlanx.exe under Wine: exec to the complete title screen (median of 10)";
    testsupport::WinePrefix wine;
    if (!wine.made()) {
        addFailure(figure, "no Wine prefix (make windows installs Wine)");
        return;
    }
    testsupport::PtyOptions options;
    options.env = {"WINEPREFIX=" + wine.path, "WINEDEBUG=-all"};
    std::vector<double> times;
    for (int run = 0; run <= wineRuns; ++run) {
        testsupport::PtySession term;
        const double start = now();
        // Wine draws a row only as far as its last glyph: the question without its closing blank.
        if (!term.start("/usr/bin/wine", {windowsVorlanx}, options) ||
            !term.waitUntil([&] { return term.contains("VORLANX  V 2.0") && term.contains("Do you need instructions (Y/N) ?"); },
                            30000)) {
            addFailure(figure, "no title screen");
            return;
        }
        if (run > 0) times.push_back(now() - start);
        term.send("\x03");
        if (!term.waitExit()) term.signal(SIGKILL);
    }
    addFigure(figure, median(times) * 1000, "ms", std::nullopt);
}

} // namespace bench
