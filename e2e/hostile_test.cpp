// Both programs on a terminal that misbehaves: windows resized mid-entry, a terminal that goes away,
// signals at every kind of prompt, a huge paste, redirected or missing terminals and a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/calculatordialog.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tiesdialog.h"
#include "testsupport/utf8.h"

namespace {

namespace dialog = testsupport::tiesdialog;
namespace calculator = testsupport::calculatordialog;

using testsupport::readFile;
using testsupport::writeFile;
using Folder = testsupport::ScratchFolder;

namespace fs = std::filesystem;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string ties = E2E_BUILD_DIR "/ties";

constexpr int rows = 25;
constexpr int cols = 80;

// CPU time of every child this process has reaped so far.
double reapedChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Far more than a program needs to start, draw and end, far less than one spinning for a second.
constexpr double noBusyLoopCpuSeconds = 1.0;

// Every cell of the 80x25 screen, glyph and colours, and the cursor.
struct Snapshot {
    std::vector<char32_t> glyphs;
    std::vector<int> colours;
    int cursorRow = -1;
    int cursorCol = -1;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const testsupport::PtySession& term) {
    Snapshot shot;
    for (int row = 0; row < rows && row < term.rows(); ++row)
        for (int col = 0; col < cols && col < term.cols(); ++col) {
            shot.glyphs.push_back(term.glyph(row, col));
            shot.colours.push_back(term.foreground(row, col) * 32 + term.background(row, col));
        }
    shot.cursorRow = term.cursorRow();
    shot.cursorCol = term.cursorCol();
    return shot;
}

std::string screenOf(const testsupport::PtySession& term) { return term.screenText(); }

// The tty's modes as they were, the cursor shown and the colours back to the terminal's own.
void expectRestored(const testsupport::PtySession& term) {
    EXPECT_EQ(term.termiosChanges(), "");
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.penForeground(), -1);
    EXPECT_EQ(term.penBackground(), -1);
}

// The terminal going away: its pty closed, or SIGHUP while it is still there.
struct Hangup {
    const char* name;
    bool closeMaster;
};

void PrintTo(const Hangup& hangup, std::ostream* out) { *out << hangup.name; }

const Hangup hangups[] = {{"ptyClosed", true}, {"sighup", false}};

void hangUp(testsupport::PtySession& term, const Hangup& hangup) {
    if (hangup.closeMaster) {
        term.closeMaster();
    } else {
        term.signal(SIGHUP);
    }
}

// ---- the calculator ----

struct Calculator : ::testing::Test {
    testsupport::PtySession term;

    void startAtDataEntry(const testsupport::PtyOptions& options = {}) {
        ASSERT_TRUE(term.start(vorlanx, {}, options));
        ASSERT_NO_FATAL_FAILURE(calculator::skipInstructions(term));
        ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  ")) << screenOf(term);
    }
    // Waits until the cursor stands where the next typed character goes.
    bool cursorAt(int row, int col) {
        return term.waitUntil([&] { return term.cursorRow() == row && term.cursorCol() == col; });
    }
};

struct WindowChange {
    const char* name;
    int rows;
    int cols;
    bool tooSmall; // the notice shows instead of the screen
};

const WindowChange windowChanges[] = {
    {"shrunkBelowTheScreen", 20, 60, true},
    {"oneRowShort", 24, 80, true},
    {"oneColumnShort", 25, 79, true},
    {"grown", 30, 100, false},
};

void PrintTo(const WindowChange& change, std::ostream* out) { *out << change.name; }

class CalculatorResized : public Calculator, public ::testing::WithParamInterface<WindowChange> {};

// Resized in the middle of a number: the screen returns cell for cell, and the half-typed weight is
// still there to be finished, as the type menu of 150 grains .308 inch proves.
TEST_P(CalculatorResized, MidEntryKeepsTheScreenAndTheEntry) {
    const WindowChange& change = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    term.send("30-06 Springfield\r15");
    ASSERT_TRUE(term.waitForTextAt(1, 9, "BULLET WEIGHT    15")) << screenOf(term);
    ASSERT_TRUE(cursorAt(1, 28));
    ASSERT_TRUE(term.waitIdle());
    const Snapshot before = snapshotOf(term);

    term.resize(change.rows, change.cols);
    if (change.tooSmall) {
        ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << screenOf(term);
    } else {
        ASSERT_TRUE(term.waitIdle()); // the whole screen drawn for the larger window
    }
    term.resize(rows, cols);
    ASSERT_TRUE(term.waitUntil([&] { return snapshotOf(term) == before; })) << screenOf(term);
    EXPECT_FALSE(term.contains("80 columns and 25 rows"));

    term.send("0\r");
    ASSERT_NO_FATAL_FAILURE(calculator::enterWorkedExample(term, 2));
    EXPECT_EQ(term.rowText(0).substr(29, 28), "CARTRIDGE  30-06 Springfield");
    EXPECT_EQ(term.rowText(1).substr(9, 24), "BULLET WEIGHT    150 Gr ");
    term.signal(SIGTERM);
    ASSERT_TRUE(term.waitExit());
    expectRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Windows, CalculatorResized, ::testing::ValuesIn(windowChanges),
                         [](const ::testing::TestParamInfo<WindowChange>& test) { return std::string(test.param.name); });

TEST_F(Calculator, ResizedMidTextEntryKeepsItsTextAndItsPlace) {
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    term.send("30-06");
    ASSERT_TRUE(cursorAt(0, 45));
    term.send(testsupport::keyHome);
    ASSERT_TRUE(cursorAt(0, 40));
    term.resize(20, 60);
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << screenOf(term);
    term.resize(rows, cols);
    ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  30-06")) << screenOf(term);
    // The editor's cursor too is where it was: typing overwrites from the start of the entry.
    ASSERT_TRUE(cursorAt(0, 40));
    term.send("45-70");
    ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  45-70 ")) << screenOf(term);
    term.send("\r");
    ASSERT_TRUE(term.waitForTextAt(1, 9, "BULLET WEIGHT    ")) << screenOf(term);
    ASSERT_TRUE(cursorAt(1, 26));
}

// A paste far beyond the entry's 255 characters: the rest is refused with the bell, the program keeps
// up, and nothing but the entry itself is on the screen.
TEST_F(Calculator, APasteOfTenKilobytesStopsAtTheEntryLimitWithTheBell) {
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    std::string paste;
    for (int i = 0; i < 10240; ++i) paste += static_cast<char>('a' + i % 26);
    const std::uint64_t read = term.bytesReadByProgram();
    term.send(paste);
    // The entry starts in column 41 of row 1: 40 characters there, then whole rows.
    const int lastRow = (40 + 255 - 1) / cols;
    const int lastCol = (40 + 255 - 1) % cols;
    ASSERT_TRUE(term.waitUntil([&] { return term.bells() > 0 && term.cursorRow() == lastRow && term.cursorCol() == lastCol + 1; },
                               20000))
        << screenOf(term);
    ASSERT_TRUE(term.waitIdle(read + paste.size(), 20000)) << "the rest of the paste not taken";
    std::string shown;
    for (int at = 0; at < 255; ++at) shown += testsupport::utf8Of(term.glyph((40 + at) / cols, (40 + at) % cols));
    EXPECT_EQ(shown, paste.substr(0, 255));
    EXPECT_EQ(term.glyph(lastRow, lastCol + 1), U' ');
    EXPECT_EQ(term.rowText(0).substr(0, 40), std::string(29, ' ') + "CARTRIDGE  ");
    for (int row = lastRow + 1; row < rows - 1; ++row) EXPECT_EQ(term.rowText(row), std::string(cols, ' ')) << row;
    for (int row = 0; row < rows - 1; ++row)
        for (int col = 0; col < cols; ++col) ASSERT_EQ(term.background(row, col), 7) << row << "," << col;
    // Still listening: Enter ends the entry and the next prompt comes.
    term.send("\r");
    ASSERT_TRUE(term.waitForTextAt(1, 9, "BULLET WEIGHT    ")) << screenOf(term);
    term.signal(SIGTERM);
    ASSERT_TRUE(term.waitExit());
    expectRestored(term);
}

class CalculatorHungUp : public Calculator, public ::testing::WithParamInterface<Hangup> {};

TEST_P(CalculatorHungUp, MidEntryEndsAtOnceWithoutSpinning) {
    const double cpuBefore = reapedChildrenCpuSeconds();
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    term.send("30-0");
    ASSERT_TRUE(cursorAt(0, 44));
    hangUp(term, GetParam());
    ASSERT_TRUE(term.waitExit(3000)) << "still running after its terminal went away";
    EXPECT_TRUE(term.exitedWith(129) || term.termSignal() == SIGHUP) << term.exitDescription();
    if (!GetParam().closeMaster) expectRestored(term);
    EXPECT_LT(reapedChildrenCpuSeconds() - cpuBefore, noBusyLoopCpuSeconds);
}

INSTANTIATE_TEST_SUITE_P(Ways, CalculatorHungUp, ::testing::ValuesIn(hangups),
                         [](const ::testing::TestParamInfo<Hangup>& test) { return std::string(test.param.name); });

// ---- the tie tool ----

const std::string twoCriteria = "Parameters: \r\n#1:h:Inner tens ___\r\n#2:l:Last series ___\r\n#0:\r\n";

// Four blocks: a heading, a block without a tie, one with a tie, and a closing heading.
const std::string finishedBlocks = "Club final\r\n"
                                   "  1 Anna Berg          598\r\n"
                                   "  2 Ben Ott            596\r\n"
                                   "\r\n";
const std::string tiedBlock = "  1 Tom Hale           594\r\n"
                              "  1 Mia Kross          594\r\n"
                              "  3 Leo Brandt         591\r\n"
                              "\r\n";
const std::string closingBlock = "End of list\r\n";
const std::string resultList = finishedBlocks + tiedBlock + closingBlock;
const std::string resolvedList = finishedBlocks +
                                 "  1 Mia Kross          594 Inner tens  31\r\n"
                                 "  2 Tom Hale           594 Inner tens  30\r\n"
                                 "  3 Leo Brandt         591\r\n"
                                 "\r\n" +
                                 closingBlock;
const std::string oldFinished = "an earlier finished list\r\n";

struct TieTool : ::testing::Test {
    Folder folder;
    testsupport::PtySession term;

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        writeFile(folder.path / "RESULT.TXT", resultList);
        writeFile(folder.path / "RESULT.FIN", oldFinished);
    }
    void start(bool withRules, testsupport::PtyOptions options = {}) {
        if (withRules) writeFile(folder.path / "RULES.TIE", twoCriteria);
        options.workDir = folder.path.string();
        ASSERT_TRUE(term.start(ties, {}, options));
    }
    // In the dialog of the tied block, the cursor in Tom's score field.
    void startAtTieDialog() {
        ASSERT_NO_FATAL_FAILURE(start(true));
        ASSERT_NO_FATAL_FAILURE(dialog::waitForScoreField(term, "Data entry for criterion 1: Inner tens ___"));
        ASSERT_TRUE(term.waitForText("  1 Tom Hale           594:      0")) << screenOf(term);
        ASSERT_TRUE(term.waitIdle());
    }
    std::string file(const char* name) const { return readFile(folder.path / name); }
};

TEST_F(TieTool, ResizedInTheTieDialogKeepsTheScreenAndTheTypedScore) {
    ASSERT_NO_FATAL_FAILURE(startAtTieDialog());
    term.send("30");
    ASSERT_TRUE(term.waitForText("  1 Tom Hale           594:      0  30")) << screenOf(term);
    ASSERT_TRUE(term.waitIdle());
    const Snapshot before = snapshotOf(term);
    term.resize(20, 60);
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << screenOf(term);
    term.resize(30, 100);
    ASSERT_TRUE(term.waitIdle());
    term.resize(rows, cols);
    ASSERT_TRUE(term.waitUntil([&] { return snapshotOf(term) == before; })) << screenOf(term);
    // Tom's 30 typed before the resize, Mia's 31 after it.
    term.send(testsupport::keyDown);
    dialog::typeScoresAndAccept(term, {"31"});
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    expectRestored(term);
    EXPECT_EQ(file("RESULT.FIN"), resolvedList);
    EXPECT_EQ(file("RESULT.TXT"), resultList);
}

class TieToolHungUp : public TieTool, public ::testing::WithParamInterface<Hangup> {};

// Gone in the middle of a tie: the blocks finished before it are in RESULT.FIN, whole, and nothing of
// the block being decided.
TEST_P(TieToolHungUp, EndsAtOnceWithEveryFinishedBlockInTheFinishedList) {
    const double cpuBefore = reapedChildrenCpuSeconds();
    ASSERT_NO_FATAL_FAILURE(startAtTieDialog());
    term.send("30");
    ASSERT_TRUE(term.waitForText("594:      0  30")) << screenOf(term);
    hangUp(term, GetParam());
    ASSERT_TRUE(term.waitExit(3000)) << "still running after its terminal went away";
    EXPECT_TRUE(term.exitedWith(129) || term.termSignal() == SIGHUP) << term.exitDescription();
    if (!GetParam().closeMaster) expectRestored(term);
    EXPECT_LT(reapedChildrenCpuSeconds() - cpuBefore, noBusyLoopCpuSeconds);
    EXPECT_EQ(file("RESULT.FIN"), finishedBlocks);
    EXPECT_EQ(file("RESULT.TXT"), resultList);
}

INSTANTIATE_TEST_SUITE_P(Ways, TieToolHungUp, ::testing::ValuesIn(hangups),
                         [](const ::testing::TestParamInfo<Hangup>& test) { return std::string(test.param.name); });

// ---- signals at every kind of prompt ----

struct Stop {
    const char* name;
    int signal;
};
const Stop stops[] = {{"sigterm", SIGTERM}, {"sigint", SIGINT}};

// A point of a run: how to get there, and what RESULT.FIN must hold when the run is stopped there.
struct Point {
    const char* name;
    bool ties;
    bool withRules;
    std::vector<std::string> keys; // sent one after the other, each once the text before it shows
    std::vector<std::string> waits;
    const std::string* finished;   // RESULT.FIN afterwards (the tie tool only)
};

const Point points[] = {
    {"vorlanxTitle", false, false, {}, {"Do you need instructions (Y/N) ? "}, nullptr},
    {"vorlanxMidEntry", false, false, {"N\r", "30-06\r1"}, {"Do you need instructions", "CARTRIDGE  ", "BULLET WEIGHT    1"},
     nullptr},
    {"vorlanxTypeMenu", false, false, {"N\r", calculator::typedEntries()},
     {"Do you need instructions", "CARTRIDGE  ", "8) Other    #"}, nullptr},
    {"vorlanxInsertQuestion", false, false, {"N\r", calculator::typedEntries(), "8\r", ".4\r"},
     {"Do you need instructions", "CARTRIDGE  ", "8) Other    #", "PLEASE FURNISH >", "Ammo Box Data Insert (Y/N) ? "},
     nullptr},
    {"tiesRulesMissing", true, false, {}, {" q: Quit"}, &oldFinished},
    {"tiesDefiningACriterion", true, false, {"d", "Inner"}, {" q: Quit", "123456789012345678901234567890", "Inner"},
     &oldFinished},
    {"tiesParametersLine", true, false, {"d", "Inner ___\r", "h", "s", "1", "Round 3"},
     {" q: Quit", "123456789012345678901234567890", "l: Low score is best", "    q: Quit, discard definitions",
      "How many shall be saved?", "(Or just press Enter)", "Round 3"},
     &oldFinished},
    {"tiesTieDialog", true, true, {"30"}, {"Data entry for criterion 1", "594:      0  30"}, &finishedBlocks},
};

struct StopCase {
    Point point;
    Stop stop;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.point.name << "_" << c.stop.name; }

std::vector<StopCase> stopCases() {
    std::vector<StopCase> cases;
    for (const Point& point : points)
        for (const Stop& stop : stops) cases.push_back({point, stop});
    return cases;
}

class Stopped : public TieTool, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stopped, RestoresTheTerminalAndLeavesNoPartBlock) {
    const Point& point = GetParam().point;
    const int stopSignal = GetParam().stop.signal;
    if (point.ties) {
        ASSERT_NO_FATAL_FAILURE(start(point.withRules));
    } else {
        ASSERT_TRUE(term.start(vorlanx));
    }
    // Each wait but the last is followed by its keys.
    for (std::size_t at = 0; at < point.waits.size(); ++at) {
        ASSERT_TRUE(term.waitForText(point.waits[at])) << point.waits[at] << "\n" << screenOf(term);
        if (at < point.keys.size()) term.send(point.keys[at]);
    }
    ASSERT_TRUE(term.waitIdle()) << screenOf(term);
    term.signal(stopSignal);
    ASSERT_TRUE(term.waitExit()) << screenOf(term);
    EXPECT_TRUE(term.termSignal() == stopSignal || term.exitedWith(128 + stopSignal)) << term.exitDescription();
    expectRestored(term);
    // The last screen stays on the terminal.
    EXPECT_TRUE(term.contains(point.waits.back())) << screenOf(term);
    if (point.finished != nullptr) {
        EXPECT_EQ(file("RESULT.FIN"), *point.finished);
        EXPECT_EQ(file("RESULT.TXT"), resultList);
        // Nothing half-made is left: no rules file the next run would read as no criteria.
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(folder.path)) names.insert(item.path().filename().string());
        std::set<std::string> expected = {"RESULT.FIN", "RESULT.TXT"};
        if (point.withRules) expected.insert("RULES.TIE");
        // A run that reached the list keeps the earlier finished list as RESULT.OLD, and the record
        // that tells the next run its own RESULT.FIN is cut.
        if (point.finished != &oldFinished) {
            expected.insert("RESULT.OLD");
            expected.insert("TIES.RUN");
            EXPECT_EQ(file("RESULT.OLD"), oldFinished);
        }
        EXPECT_EQ(names, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, Stopped, ::testing::ValuesIn(stopCases()),
                         [](const ::testing::TestParamInfo<StopCase>& test) {
                             return std::string(test.param.point.name) + "_" + test.param.stop.name;
                         });

// ---- redirected and missing terminals ----

struct Redirection {
    const char* name;
    bool input;  // standard input from /dev/null
    bool output; // standard output to a file
};

const Redirection redirections[] = {{"input", true, false}, {"output", false, true}, {"both", true, true}};

void PrintTo(const Redirection& r, std::ostream* out) { *out << r.name; }

class Redirected : public TieTool, public ::testing::WithParamInterface<Redirection> {
  protected:
    testsupport::PtyOptions redirectedOptions() {
        testsupport::PtyOptions options;
        if (GetParam().input) options.stdinPath = "/dev/null";
        if (GetParam().output) options.stdoutPath = (folder.path / "stdout.txt").string();
        return options;
    }
    void expectNothingOnStandardOutput() {
        if (GetParam().output) {
            EXPECT_EQ(file("stdout.txt"), "");
        }
    }
};

TEST_P(Redirected, TheCalculatorStillUsesItsTerminal) {
    ASSERT_TRUE(term.start(vorlanx, {}, redirectedOptions()));
    ASSERT_NO_FATAL_FAILURE(calculator::skipInstructions(term));
    ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  ")) << screenOf(term);
    ASSERT_NO_FATAL_FAILURE(calculator::enterBlanks(term));
    term.send("\r");
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    expectRestored(term);
    expectNothingOnStandardOutput();
}

TEST_P(Redirected, TheTieToolStillUsesItsTerminal) {
    ASSERT_NO_FATAL_FAILURE(start(true, redirectedOptions()));
    ASSERT_NO_FATAL_FAILURE(dialog::waitForScoreField(term, "Data entry for criterion 1: Inner tens ___"));
    dialog::typeScoresAndAccept(term, {"30", "31"});
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    expectRestored(term);
    expectNothingOnStandardOutput();
    EXPECT_EQ(file("RESULT.FIN"), resolvedList);
}

INSTANTIATE_TEST_SUITE_P(Streams, Redirected, ::testing::ValuesIn(redirections),
                         [](const ::testing::TestParamInfo<Redirection>& test) { return std::string(test.param.name); });

struct Program {
    const char* name;
    const std::string* path;
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

class WithoutTerminal : public ::testing::TestWithParam<Program> {};

// Run from a pipe with no terminal at all: one line on standard error, status 1, nothing else anywhere.
TEST_P(WithoutTerminal, SaysSoInOneLineAndEndsWithStatusOne) {
    Folder folder;
    writeFile(folder.path / "RESULT.TXT", resultList);
    writeFile(folder.path / "RULES.TIE", twoCriteria);
    writeFile(folder.path / "RESULT.FIN", oldFinished);
    const fs::path here = fs::current_path();
    fs::current_path(folder.path);
    const testsupport::DetachedRun run = testsupport::runWithoutTerminal(*GetParam().path);
    fs::current_path(here);
    ASSERT_TRUE(run.finished) << "still waiting for a terminal";
    EXPECT_TRUE(run.exitedWith(1));
    EXPECT_EQ(run.err, std::string(GetParam().name) + ": this program needs a terminal\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), oldFinished);
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), resultList);
}

INSTANTIATE_TEST_SUITE_P(Programs, WithoutTerminal,
                         ::testing::Values(Program{"vorlanx", &vorlanx}, Program{"ties", &ties}),
                         [](const ::testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

// ---- a full disk ----

// A small tmpfs of its own, so that RESULT.FIN runs out of room; only where this process may mount one.
struct FullDisk : ::testing::Test {
    Folder folder;
    testsupport::SmallTmpfs disk;
    testsupport::PtySession term;

    void SetUp() override {
        const std::string notMounted = disk.mountOver(folder.path);
        if (!notMounted.empty()) GTEST_SKIP() << notMounted;
    }
};

TEST_F(FullDisk, TheFinishedListThatDoesNotFitIsAWriteErrorWithStatusOne) {
    // Some 40 KB of ranked lines without a tie in 64 KB: the finished copy cannot fit beside it.
    std::string list;
    for (int n = 0; list.size() < 40000; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d Competitor %-6d Club Northfield    %4d\r\n", n % 99 + 1, n, 600 - n % 99);
        list += line;
        if (n % 99 == 98) list += "\r\n";
    }
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RULES.TIE", twoCriteria);
    ASSERT_EQ(readFile(folder.path / "RESULT.TXT"), list) << "the list itself did not fit";
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    ASSERT_TRUE(term.start(ties, {}, options));
    ASSERT_TRUE(term.waitForText("***Error: Unable to write to this disk!", 10000)) << screenOf(term);
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
    expectRestored(term);
    EXPECT_FALSE(term.contains("Finished."));
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

} // namespace
