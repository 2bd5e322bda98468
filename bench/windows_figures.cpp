// The Windows build's figures, measured under Wine: exec to the complete title screen in a pty, and
// the tie tool on a million lines against Wine's own copy of the same file. Wine starts its server
// with the prefix and keeps it while programs run; the first start, which also brings the server up,
// is left out.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

namespace fs = std::filesystem;

const std::string windowsVorlanx = BENCH_WINDOWS_BUILD_DIR "/vorlanx.exe";
const std::string windowsTies = BENCH_WINDOWS_BUILD_DIR "/ties.exe";
const std::string wine = "/usr/bin/wine";
constexpr int wineRuns = 10;
constexpr long tieToolLines = 1000000;
constexpr int tieToolTurns = 7;

std::vector<std::string> wineEnvironment(const testsupport::WinePrefix& prefix) {
    return {"WINEPREFIX=" + prefix.path, "WINEDEBUG=-all", "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
}

// Runs wine with these arguments in folder, with no terminal, the prefix's environment added to the
// driver's: the wall time from fork to its end, or a negative one when it did not end with status 0.
double timeWine(const fs::path& folder, const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {wine};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const double start = now();
    const int status = runQuietly(words, {folder.string(), environment, true});
    const double seconds = now() - start;
    return status == 0 ? seconds : -1;
}

// One whole run of ties.exe with these arguments in a pty in folder, to its normal end: its wall time
// from fork to exit as the driver's wrapper takes it, or a negative one.
double timeWineTies(const fs::path& folder, const std::vector<std::string>& environment,
                    const std::vector<std::string>& arguments = {}) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    options.env = environment;
    const std::string report = (folder / "measured.txt").string();
    fs::remove(report);
    std::vector<std::string> words = {windowsTies};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (!term.start(driverPath(), wrapperArguments(report, wine, words), options) || !term.waitExit(600000) ||
        !term.exitedWith(0))
        return -1;
    const WrapperReport measured = readWrapperReport(report);
    return measured.peakKb < 0 ? -1 : measured.seconds;
}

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

namespace bench {

void measureWineTieTool() {
    const char* figure = "ties.exe under Wine: 1,000,000 lines without ties, wall time against Wine's copy";
    ScratchFolder folder;
    if (folder.path.empty()) {
        addFailure(figure, "no scratch folder");
        return;
    }
    testsupport::WinePrefix prefix;
    if (!prefix.made()) {
        addFailure(figure, "no Wine prefix (make windows installs Wine)");
        return;
    }
    const std::vector<std::string> environment = wineEnvironment(prefix);
    // One server for every run of the figure: without -p it would end a few seconds after each
    // program, and the next would pay for starting it again. The prefix's end stops it.
    std::vector<std::string> server = {"/usr/bin/env"};
    server.insert(server.end(), environment.begin(), environment.end());
    server.insert(server.end(), {"wineserver", "-p"});
    if (runQuietly(server) != 0) {
        addFailure(figure, "wineserver -p did not start");
        return;
    }
    writeResultList(folder.path, tieToolLines);
    const fs::path list = folder.path / "RESULT.TXT";
    const fs::path copy = folder.path / "copy.txt";
    // Wine's copy is a builtin of its cmd: cmd's own start, timed with a command that does nothing,
    // shows how much of the copy's time is the copy; the tool's start to its version line, in a
    // console as its run is, does the same for the tool. The four take turns, each program writing a
    // file that does not exist yet after sync, as the Linux figure does; the first turn is left out.
    std::vector<double> startTimes;
    std::vector<double> tiesStartTimes;
    std::vector<double> copyTimes;
    std::vector<double> tiesTimes;
    for (int turn = 0; turn <= tieToolTurns; ++turn) {
        const double started = timeWine(folder.path, environment, {"cmd", "/c", "rem"});
        const double tiesStarted = timeWineTies(folder.path, environment, {"-V"});
        fs::remove(copy);
        ::sync();
        const double copied = timeWine(folder.path, environment, {"cmd", "/c", "copy", "/y", "RESULT.TXT", "copy.txt"});
        fs::remove(folder.path / "RESULT.FIN");
        ::sync();
        const double settled = timeWineTies(folder.path, environment);
        if (started < 0 || tiesStarted < 0 || copied < 0 || settled < 0) {
            addFailure(figure, started < 0       ? "cmd /c rem failed"
                               : tiesStarted < 0 ? "ties.exe -V failed"
                               : copied < 0      ? "cmd /c copy failed"
                                                 : "ties.exe did not end normally");
            return;
        }
        if (turn == 0) continue;
        startTimes.push_back(started);
        tiesStartTimes.push_back(tiesStarted);
        copyTimes.push_back(copied);
        tiesTimes.push_back(settled);
    }
    if (!sameFiles(list, copy) || !sameFiles(list, folder.path / "RESULT.FIN")) {
        addFailure(figure, "RESULT.FIN or the copy differs from RESULT.TXT");
        return;
    }
    const double tiesTime = median(tiesTimes);
    const double copyTime = median(copyTimes);
    const double startTime = median(startTimes);
    const double tiesStartTime = median(tiesStartTimes);
    addFigure(figure, tiesTime / copyTime, "x", std::nullopt);
    char note[480];
    std::snprintf(note, sizeof note,
                  "%s: %.1f ms against %.1f ms for `cmd /c copy` of %.1f MB (medians of %d turns each, one wineserver "
                  "kept). Their starts alone: cmd %.1f ms (`cmd /c rem`), ties.exe %.1f ms (`ties.exe -V` in a console, as "
                  "its run); so the copy "
                  "itself about %.1f ms, the tool's run after its start about %.1f ms.",
                  figure, tiesTime * 1000, copyTime * 1000, static_cast<double>(fs::file_size(list)) / 1e6, tieToolTurns,
                  startTime * 1000, tiesStartTime * 1000, (copyTime - startTime) * 1000, (tiesTime - tiesStartTime) * 1000);
    addNote(note);
}

} // namespace bench
