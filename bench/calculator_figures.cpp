// The calculator's figures measured through a pty: start-up, echo bytes, the chart frame and its memory.
#include <signal.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"
#include "testsupport/cups_scheduler.h"
#include "testsupport/pty_session.h"
#include "testsupport/utf8.h"

namespace bench {

namespace {

const std::string vorlanx = BENCH_BUILD_DIR "/vorlanx";

constexpr int startUpRuns = 25;
constexpr const char* titleQuestion = "Do you need instructions (Y/N) ? ";
constexpr int titleQuestionRow = 21;
constexpr int titleReplyCol = 9 + 33;

// The title screen is complete when its last text stands and the cursor waits after the question.
bool titleComplete(const testsupport::PtySession& term) {
    return term.cursorRow() == titleQuestionRow && term.cursorCol() == titleReplyCol && term.contains("VORLANX  V 2.0") &&
           term.contains(titleQuestion);
}

bool cursorAt(testsupport::PtySession& term, int row, int col) {
    return term.waitUntil([&] { return term.cursorRow() == row && term.cursorCol() == col; });
}

void stop(testsupport::PtySession& term) {
    term.signal(SIGTERM);
    term.waitExit();
}

// From the title screen to the coefficient prompt of the worked example (.308 inch, 150 grains, "Other").
bool reachCoefficientPrompt(testsupport::PtySession& term) {
    if (!term.waitUntil([&] { return titleComplete(term); })) return false;
    term.send("N\r");
    if (!term.waitForTextAt(0, 29, "CARTRIDGE  ")) return false;
    term.send("30-06\r150\r.308\r2900\r1.5\r200\r300\r");
    if (!term.waitForText("8) Other    #")) return false;
    term.send("8\r");
    return term.waitForText("PLEASE FURNISH >");
}

struct Cells {
    std::vector<char32_t> glyphs;
    std::vector<int> colours;
};

Cells cellsOf(const testsupport::PtySession& term) {
    Cells cells;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            cells.glyphs.push_back(term.glyph(row, col));
            cells.colours.push_back(term.foreground(row, col) * 64 + term.background(row, col) * 2 +
                                    (term.blink(row, col) ? 1 : 0));
        }
    return cells;
}

} // namespace

// Exec to the complete title screen, for the program and for cat of the very bytes the program sent,
// in turns under the same harness: what start-up costs beyond sending the screen (the terminal's
// set-up, the terminfo look-up, the locale) is the difference.
void measureStartUp() {
    const char* figure = "vorlanx: exec to the complete title screen (median of 25)";
    const char* againstCat = "vorlanx: exec to the title screen against cat of the same bytes (medians of 25)";
    ScratchFolder folder;
    const std::string sent = (folder.path / "title.bytes").string();
    std::vector<double> times;
    std::vector<double> catTimes;
    for (int run = 0; run < startUpRuns; ++run) {
        testsupport::PtySession term;
        const double start = now();
        if (!term.start(vorlanx) || !term.waitUntil([&] { return titleComplete(term); })) {
            addFailure(figure, "no title screen");
            return;
        }
        times.push_back(now() - start);
        if (run == 0) std::ofstream(sent, std::ios::binary) << term.output();
        stop(term);
        testsupport::PtySession cat;
        const double catStart = now();
        if (!cat.start("/bin/cat", {sent}) || !cat.waitUntil([&] { return titleComplete(cat); })) {
            addFailure(againstCat, "cat did not show the title screen");
            return;
        }
        catTimes.push_back(now() - catStart);
        cat.waitExit();
    }
    addFigure(figure, median(times) * 1000, "ms", 5);
    addFigure(againstCat, median(times) / median(catTimes), "x", 1.1);
    addNote("start-up: " + std::to_string(median(times) * 1000).substr(0, 4) + " ms for vorlanx against " +
            std::to_string(median(catTimes) * 1000).substr(0, 4) + " ms for cat of its " +
            std::to_string(std::ifstream(sent, std::ios::binary | std::ios::ate).tellg()) + " bytes.");
}

// The same start with -P naming a queue of a private scheduler: libcups is loaded and the queue
// looked up before the title screen.
void measureStartUpWithQueue() {
    const char* figure = "vorlanx: exec to the complete title screen with -P QUEUE (libcups loaded, median of 25)";
    testsupport::CupsScheduler cups;
    if (!startBenchQueue(cups, figure)) return;
    testsupport::PtyOptions options;
    options.env = cups.clientEnvironment();
    std::vector<double> times;
    for (int run = 0; run < startUpRuns; ++run) {
        testsupport::PtySession term;
        const double start = now();
        if (!term.start(vorlanx, {"-P", "bench"}, options) || !term.waitUntil([&] { return titleComplete(term); })) {
            addFailure(figure, "no title screen");
            return;
        }
        times.push_back(now() - start);
        stop(term);
    }
    addFigure(figure, median(times) * 1000, "ms", std::nullopt);
}

void measureEchoBytes() {
    const char* figure = "vorlanx: bytes sent for one echoed character (most of 20)";
    testsupport::PtySession term;
    if (!term.start(vorlanx) || !term.waitUntil([&] { return titleComplete(term); })) {
        addFailure(figure, "no title screen");
        return;
    }
    term.send("N\r");
    if (!term.waitForTextAt(0, 29, "CARTRIDGE  ") || !cursorAt(term, 0, 40)) {
        addFailure(figure, "no cartridge entry");
        return;
    }
    std::size_t most = 0;
    const std::string typed = "Springfield 30-06 Wi";
    for (std::size_t at = 0; at < typed.size(); ++at) {
        const std::size_t before = term.output().size();
        term.send(std::string(1, typed[at]));
        if (!cursorAt(term, 0, 41 + static_cast<int>(at))) {
            addFailure(figure, "no echo");
            return;
        }
        term.pump(10); // anything sent after the cursor moved belongs to this character too
        most = std::max(most, term.output().size() - before);
    }
    stop(term);
    addFigure(figure, static_cast<double>(most), "bytes", 16);
}

namespace {

// The chart's frame under one terminal type: its goal, or none for a row that only reports.
void measureChartFrameAs(const char* figure, const std::string& type, std::optional<double> goal) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.env = {"TERM=" + type};
    if (!term.start(vorlanx, {}, options) || !reachCoefficientPrompt(term)) {
        addFailure(figure, "no coefficient prompt");
        return;
    }
    term.send(".4");
    term.waitForText("PLEASE FURNISH >.4");
    term.pump(50);
    const Cells before = cellsOf(term);
    const std::size_t bytesBefore = term.output().size();
    term.send("\r");
    if (!term.waitForText("Ammo Box Data Insert (Y/N) ? ") || !cursorAt(term, 22, 65)) {
        addFailure(figure, "no chart");
        return;
    }
    term.pump(50);
    const std::size_t frameBytes = term.output().size() - bytesBefore;
    const Cells after = cellsOf(term);
    std::size_t cellBytes = 0;
    std::size_t changed = 0;
    for (std::size_t at = 0; at < after.glyphs.size(); ++at) {
        if (after.glyphs[at] == before.glyphs[at] && after.colours[at] == before.colours[at]) continue;
        ++changed;
        cellBytes += testsupport::utf8Of(after.glyphs[at]).size();
    }
    stop(term);
    if (cellBytes == 0) {
        addFailure(figure, "no cell changed");
        return;
    }
    addFigure(figure, static_cast<double>(frameBytes) / static_cast<double>(cellBytes), "x", goal);
    addNote("chart frame, TERM=" + type + ": " + std::to_string(frameBytes) + " bytes sent for " +
            std::to_string(changed) + " changed cells holding " + std::to_string(cellBytes) + " bytes of UTF-8.");
}

} // namespace

// xterm's entry has the background erase (its repeat is never used); GNU screen's has neither, so
// its row shows what moves and colour changes alone come to.
void measureChartFrame() {
    measureChartFrameAs("vorlanx: chart frame bytes against its changed cells' bytes (TERM=xterm)", "xterm", 1.3);
    measureChartFrameAs("vorlanx: the same with TERM=screen (no erase)", "screen", std::nullopt);
}

void measureCalculatorMemory() {
    const char* figure = "vorlanx: peak resident memory of a whole run";
    ScratchFolder folder;
    const std::string report = (folder.path / "peak.txt").string();
    testsupport::PtySession term;
    if (!term.start(driverPath(), wrapperArguments(report, vorlanx)) || !reachCoefficientPrompt(term)) {
        addFailure(figure, "no coefficient prompt");
        return;
    }
    term.send(".4\r");
    if (!term.waitForText("Ammo Box Data Insert (Y/N) ? ")) {
        addFailure(figure, "no chart");
        return;
    }
    term.send("N\r");
    if (!term.waitForText("Another bullet  ? ")) {
        addFailure(figure, "no end of the pass");
        return;
    }
    term.send("N\r");
    if (!term.waitExit() || !term.exitedWith(0)) {
        addFailure(figure, "did not end normally");
        return;
    }
    const WrapperReport measured = readWrapperReport(report);
    if (measured.peakKb < 0) {
        addFailure(figure, "no report");
        return;
    }
    addFigure(figure, static_cast<double>(measured.peakKb) / 1024, "MB", 4);
}

} // namespace bench
