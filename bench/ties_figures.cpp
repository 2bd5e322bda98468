// The tie tool on long result lists without ties: wall time against cp of the same file, and peak memory.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/measure.h"
#include "bench/table.h"
#include "testsupport/pty_session.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

const std::string ties = BENCH_BUILD_DIR "/ties";

constexpr long longList = 1000000;
constexpr long shortList = 10000;
constexpr int sideBySideRounds = 5;

// Blocks of 99 ranked lines, each closed by a heading: no two neighbours share a rank, so no tie.
void writeResultList(const fs::path& folder, long lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 50);
    char line[96];
    for (long n = 0; n < lines; ++n) {
        if (n % 100 == 99) {
            std::snprintf(line, sizeof line, "Group %ld of the list, unranked line closing the block\r\n", n / 100);
        } else {
            std::snprintf(line, sizeof line, "%3ld Competitor %-8ld Club %-12s %6ld\r\n", n % 100 + 1, n, "Northfield",
                          600 - n % 100);
        }
        text += line;
    }
    std::ofstream(folder / "RESULT.TXT", std::ios::binary) << text;
    std::ofstream(folder / "RULES.TIE", std::ios::binary) << "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n";
}

bool sameFiles(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}

// One whole run of the tool in a pty, to its normal end, timed and measured by the wrapper.
WrapperReport runTies(const fs::path& folder) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    const std::string report = (folder / "measured.txt").string();
    fs::remove(report);
    if (!term.start(driverPath(), wrapperArguments(report, ties), options) || !term.waitExit(600000) ||
        !term.exitedWith(0))
        return {};
    return readWrapperReport(report);
}

std::string copyProgram() {
    for (const char* path : {"/bin/cp", "/usr/bin/cp"})
        if (fs::exists(path)) return path;
    return "cp";
}

constexpr long hugeTie = 10000000;

// One tie of ten million entries: the whole list is one block and one dialog, settled with "t".
WrapperReport runHugeTie(const fs::path& folder) {
    std::string text;
    text.reserve(static_cast<std::size_t>(hugeTie) * 7);
    for (long n = 0; n < hugeTie; ++n) text += "  1 a\r\n";
    std::ofstream(folder / "RESULT.TXT", std::ios::binary) << text;
    std::ofstream(folder / "RULES.TIE", std::ios::binary) << "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n";
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    const std::string report = (folder / "measured.txt").string();
    if (!term.start(driverPath(), wrapperArguments(report, ties), options) || !term.waitForText("alternatives:", 600000))
        return {};
    term.send("t");
    if (!term.waitExit(600000) || !term.exitedWith(0)) return {};
    return readWrapperReport(report);
}

void addPeakMemory(long lines, const WrapperReport& measured) {
    addFigure("ties: peak resident memory, " + std::to_string(lines) + " lines", static_cast<double>(measured.peakKb) / 1024,
              "MB", 8);
}

} // namespace

void measureTieTool() {
    const char* figure = "ties: 1,000,000 lines without ties, wall time against cp";
    ScratchFolder folder;
    if (folder.path.empty()) {
        addFailure(figure, "no scratch folder");
        return;
    }
    writeResultList(folder.path, longList);
    const fs::path list = folder.path / "RESULT.TXT";
    const fs::path copy = folder.path / "copy.txt";
    const std::string cp = copyProgram();
    std::vector<double> copyTimes;
    std::vector<double> tiesTimes;
    WrapperReport last;
    // Side by side: the two take turns, each on the file the other just read, and each after the
    // other's written copy went to disk, so that neither pays for the other's write-back. Like for
    // like, both write a file that does not exist yet: deleting an old 50 MB copy costs about as much
    // as making it, for cp as for the tool over an old RESULT.FIN.
    for (int round = 0; round < sideBySideRounds; ++round) {
        fs::remove(copy);
        ::sync();
        const double start = now();
        if (runQuietly({cp, list.string(), copy.string()}) != 0) {
            addFailure(figure, "cp failed");
            return;
        }
        copyTimes.push_back(now() - start);
        fs::remove(folder.path / "RESULT.FIN");
        ::sync();
        last = runTies(folder.path);
        if (last.peakKb < 0) {
            addFailure(figure, "ties did not end normally");
            return;
        }
        tiesTimes.push_back(last.seconds);
    }
    if (!sameFiles(list, folder.path / "RESULT.FIN")) {
        addFailure(figure, "RESULT.FIN differs from RESULT.TXT");
        return;
    }
    const double copyTime = median(copyTimes);
    const double tiesTime = median(tiesTimes);
    addFigure(figure, tiesTime / copyTime, "x", 2);
    char note[160];
    std::snprintf(note, sizeof note, "ties against cp: %.1f ms against %.1f ms for %.1f MB (medians of %d turns each).",
                  tiesTime * 1000, copyTime * 1000, static_cast<double>(fs::file_size(list)) / 1e6, sideBySideRounds);
    addNote(note);
    addPeakMemory(longList, last);

    ScratchFolder small;
    writeResultList(small.path, shortList);
    const WrapperReport measured = runTies(small.path);
    if (measured.peakKb < 0) {
        addFailure("ties: peak resident memory, " + std::to_string(shortList) + " lines", "no normal end");
        return;
    }
    addPeakMemory(shortList, measured);

    const char* tieFigure = "ties: peak resident memory, one tie of 10,000,000 entries, against the list's size";
    ScratchFolder tie;
    const WrapperReport settled = runHugeTie(tie.path);
    if (settled.peakKb < 0) {
        addFailure(tieFigure, "no normal end");
        return;
    }
    const double listBytes = static_cast<double>(fs::file_size(tie.path / "RESULT.TXT"));
    addFigure(tieFigure, static_cast<double>(settled.peakKb) * 1024 / listBytes, "x", 4);
    char tieNote[160];
    std::snprintf(tieNote, sizeof tieNote, "ties, one tie of 10,000,000 entries: %.0f MB peak for a %.0f MB list, settled in %.1f s.",
                  static_cast<double>(settled.peakKb) / 1024, listBytes / 1e6, settled.seconds);
    addNote(tieNote);
}

} // namespace bench
