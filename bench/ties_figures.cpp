// The tie tool on long result lists without ties: wall time against cp of the same file, for blocks of
// 100 lines, one block, and blocks of one and two lines; its growth with the list's length, and peak
// memory, also for ten million lines in small blocks.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
constexpr long longerList = 4000000;
constexpr long shortList = 10000;
constexpr int sideBySideRounds = 5;

// The shapes of list the tool must copy as fast as any: every line a block of its own (headings), a
// ranked line and the line that closes it, or blocks of 1000 lines (999 ranked, one closing).
enum class Shape { oneLine, twoLine, thousandLine };

void writeShapedList(const fs::path& folder, long lines, Shape shape) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 28);
    char line[96];
    for (long n = 0; n < lines; ++n) {
        switch (shape) {
        case Shape::oneLine:
            std::snprintf(line, sizeof line, "Heading %-8ld unranked\r\n", n);
            break;
        case Shape::twoLine:
            std::snprintf(line, sizeof line, n % 2 == 0 ? "  1 Competitor %-8ld\r\n" : "Group %-8ld closes\r\n", n);
            break;
        case Shape::thousandLine:
            if (n % 1000 == 999) std::snprintf(line, sizeof line, "Group %-8ld\r\n", n);
            else std::snprintf(line, sizeof line, "%3ld C %-8ld\r\n", n % 1000 + 1, n);
            break;
        }
        text += line;
    }
    std::ofstream(folder / "RESULT.TXT", std::ios::binary) << text;
    std::ofstream(folder / "RULES.TIE", std::ios::binary) << "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n";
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


// The two side by side on the list in the folder, medians of the turns; a negative copy time when
// one of them failed (the reason in `failure`).
struct SideBySide {
    double copyTime = -1;
    double tiesTime = -1;
    WrapperReport last;
    std::string failure;
};

SideBySide sideBySide(const fs::path& folder) {
    SideBySide result;
    const fs::path list = folder / "RESULT.TXT";
    const fs::path copy = folder / "copy.txt";
    const std::string cp = copyProgram();
    std::vector<double> copyTimes;
    std::vector<double> tiesTimes;
    // Side by side: the two take turns, each on the file the other just read, and each after the
    // other's written copy went to disk, so that neither pays for the other's write-back. Like for
    // like, both write a file that does not exist yet: deleting an old 50 MB copy costs about as much
    // as making it, for cp as for the tool over an old RESULT.FIN.
    for (int round = 0; round < sideBySideRounds; ++round) {
        fs::remove(copy);
        ::sync();
        const double start = now();
        if (runQuietly({cp, list.string(), copy.string()}) != 0) {
            result.failure = "cp failed";
            return result;
        }
        copyTimes.push_back(now() - start);
        fs::remove(folder / "RESULT.FIN");
        ::sync();
        result.last = runTies(folder);
        if (result.last.peakKb < 0) {
            result.failure = "ties did not end normally";
            return result;
        }
        tiesTimes.push_back(result.last.seconds);
    }
    fs::remove(copy);
    if (!sameFiles(list, folder / "RESULT.FIN")) {
        result.failure = "RESULT.FIN differs from RESULT.TXT";
        return result;
    }
    result.copyTime = median(copyTimes);
    result.tiesTime = median(tiesTimes);
    return result;
}

void addAgainstCopy(const char* figure, const fs::path& folder, const SideBySide& measured, double goal) {
    addFigure(figure, measured.tiesTime / measured.copyTime, "x", goal);
    char note[200];
    std::snprintf(note, sizeof note, "%s: %.1f ms against %.1f ms for %.1f MB (medians of %d turns each).", figure,
                  measured.tiesTime * 1000, measured.copyTime * 1000,
                  static_cast<double>(fs::file_size(folder / "RESULT.TXT")) / 1e6, sideBySideRounds);
    addNote(note);
}

// Back to back, as the second and later runs of a day go: the tool with RESULT.FIN and RESULT.OLD of
// the turns before still there (the older list removed, the newer renamed), cp over its copy of the
// turn before, and no sync between the turns, so that neither has its files' bytes written out for
// it. Medians of the turns, taken in turn.
SideBySide secondRunsBackToBack(const fs::path& folder) {
    SideBySide result;
    const fs::path list = folder / "RESULT.TXT";
    const fs::path copy = folder / "copy.txt";
    const std::string cp = copyProgram();
    std::vector<double> copyTimes;
    std::vector<double> tiesTimes;
    // The first turn of each makes the files the turns after it find there.
    for (int round = -1; round < sideBySideRounds; ++round) {
        const double start = now();
        if (runQuietly({cp, list.string(), copy.string()}) != 0) {
            result.failure = "cp failed";
            return result;
        }
        const double copied = now() - start;
        result.last = runTies(folder);
        if (result.last.peakKb < 0) {
            result.failure = "ties did not end normally";
            return result;
        }
        if (round < 0) continue;
        copyTimes.push_back(copied);
        tiesTimes.push_back(result.last.seconds);
    }
    fs::remove(copy);
    if (!sameFiles(list, folder / "RESULT.FIN") || !sameFiles(list, folder / "RESULT.OLD")) {
        result.failure = "RESULT.FIN or RESULT.OLD differs from RESULT.TXT";
        return result;
    }
    result.copyTime = median(copyTimes);
    result.tiesTime = median(tiesTimes);
    return result;
}

void measureSecondRuns(const fs::path& folder) {
    const char* figure = "ties: 1,000,000 lines, second run back to back (RESULT.FIN and RESULT.OLD there), against cp";
    const SideBySide measured = secondRunsBackToBack(folder);
    if (measured.copyTime < 0) {
        addFailure(figure, measured.failure);
        return;
    }
    addAgainstCopy(figure, folder, measured, 1.25);
}

// The tool's time on the longer list against the shorter one, medians of turns taken in turn; a
// negative one when a run failed.
double growthOf(const fs::path& shorter, const fs::path& longer, double& longerTime) {
    std::vector<double> shortTimes;
    std::vector<double> longTimes;
    for (int round = 0; round < sideBySideRounds; ++round) {
        for (const fs::path* folder : {&shorter, &longer}) {
            fs::remove(*folder / "RESULT.FIN");
            ::sync();
            const WrapperReport measured = runTies(*folder);
            if (measured.peakKb < 0) return -1;
            (folder == &shorter ? shortTimes : longTimes).push_back(measured.seconds);
        }
    }
    longerTime = median(longTimes);
    return longerTime / median(shortTimes);
}

} // namespace

// Blocks of 99 ranked lines, each closed by a heading: no two neighbours share a rank, so no tie. As
// one block, the headings are left out: a million ranked lines and not one closing line.
void writeResultList(const fs::path& folder, long lines, bool oneBlock) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 50);
    char line[96];
    for (long n = 0; n < lines; ++n) {
        if (n % 100 == 99 && !oneBlock) {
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

void measureTieTool() {
    const char* figure = "ties: 1,000,000 lines without ties, wall time against cp";
    ScratchFolder folder;
    if (folder.path.empty()) {
        addFailure(figure, "no scratch folder");
        return;
    }
    writeResultList(folder.path, longList);
    const SideBySide measured = sideBySide(folder.path);
    if (measured.copyTime < 0) {
        addFailure(figure, measured.failure);
        return;
    }
    addAgainstCopy(figure, folder.path, measured, 1.25);
    addPeakMemory(longList, measured.last);
    measureSecondRuns(folder.path);

    const char* oneBlockFigure = "ties: one block of 1,000,000 lines, wall time against cp";
    const char* oneBlockMemory = "ties: peak resident memory, one block of 1,000,000 lines, against the block's size";
    {
        ScratchFolder block;
        writeResultList(block.path, longList, true);
        const SideBySide oneBlock = sideBySide(block.path);
        if (oneBlock.copyTime < 0) {
            addFailure(oneBlockFigure, oneBlock.failure);
        } else {
            addAgainstCopy(oneBlockFigure, block.path, oneBlock, 2);
            const double blockBytes = static_cast<double>(fs::file_size(block.path / "RESULT.TXT"));
            addFigure(oneBlockMemory, static_cast<double>(oneBlock.last.peakKb) * 1024 / blockBytes, "x", 1.1);
        }
    }

    const char* growthFigure = "ties: 4,000,000 lines against 1,000,000 lines, wall time";
    {
        ScratchFolder longer;
        writeResultList(longer.path, longerList);
        double longerTime = 0;
        const double growth = growthOf(folder.path, longer.path, longerTime);
        if (growth < 0) {
            addFailure(growthFigure, "ties did not end normally");
        } else {
            addFigure(growthFigure, growth, "x", 4.4);
            char note[160];
            std::snprintf(note, sizeof note, "ties, 4,000,000 lines: %.1f ms (median of %d turns).", longerTime * 1000,
                          sideBySideRounds);
            addNote(note);
        }
    }

    // Lists of small blocks: the work for each block must not outweigh its bytes.
    constexpr long smallBlockLines = 10000000;
    struct ShapeRow {
        Shape shape;
        const char* timeFigure;
        const char* memoryFigure;
    };
    const ShapeRow shapes[] = {
        {Shape::oneLine, "ties: 10,000,000 one-line blocks, wall time against cp",
         "ties: peak resident memory, 10,000,000 one-line blocks"},
        {Shape::twoLine, "ties: 5,000,000 two-line blocks, wall time against cp",
         "ties: peak resident memory, 5,000,000 two-line blocks"},
    };
    for (const ShapeRow& row : shapes) {
        ScratchFolder shaped;
        writeShapedList(shaped.path, smallBlockLines, row.shape);
        const SideBySide shapedRun = sideBySide(shaped.path);
        if (shapedRun.copyTime < 0) {
            addFailure(row.timeFigure, shapedRun.failure);
            continue;
        }
        addAgainstCopy(row.timeFigure, shaped.path, shapedRun, 2);
        addFigure(row.memoryFigure, static_cast<double>(shapedRun.last.peakKb) / 1024, "MB", 8);
    }
    {
        const char* thousandFigure = "ties: peak resident memory, 10,000,000 lines in blocks of 1000";
        ScratchFolder thousand;
        writeShapedList(thousand.path, smallBlockLines, Shape::thousandLine);
        const WrapperReport thousandRun = runTies(thousand.path);
        if (thousandRun.peakKb < 0) addFailure(thousandFigure, "no normal end");
        else addFigure(thousandFigure, static_cast<double>(thousandRun.peakKb) / 1024, "MB", 8);
    }

    ScratchFolder small;
    writeResultList(small.path, shortList);
    const WrapperReport smallRun = runTies(small.path);
    if (smallRun.peakKb < 0) {
        addFailure("ties: peak resident memory, " + std::to_string(shortList) + " lines", "no normal end");
        return;
    }
    addPeakMemory(shortList, smallRun);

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
