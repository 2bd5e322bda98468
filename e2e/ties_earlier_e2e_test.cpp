// The tie tool keeps what the operator made, on a real terminal: the earlier finished list across a
// second run, a run in the wrong folder, files that are there but cannot be read, a run killed in the
// definition dialog, and a save count it will not take.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "e2e/ties_clubfinal.h"
#include "testsupport/infolder.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tiesdialog.h"

namespace {

namespace dialog = testsupport::tiesdialog;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

using clubfinal::headingBlock;
using clubfinal::list;
using clubfinal::oneCriterion;
using clubfinal::ties;
using clubfinal::InFolder;

// ---- the earlier finished list ----

struct SecondRun {
    const char* name;
    bool brokenOff; // Ctrl+C at the first tie
};

void PrintTo(const SecondRun& run, std::ostream* out) { *out << run.name; }

class EarlierList : public InFolder, public ::testing::WithParamInterface<SecondRun> {};

TEST_P(EarlierList, IsRESULTOLDAfterTheSecondRunByteForByte) {
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", list);
    ASSERT_NO_FATAL_FAILURE(settleTheList(term));
    const std::string firstList = readFile(folder.path / "RESULT.FIN");
    ASSERT_NE(firstList.find("Inner tens   7"), std::string::npos) << firstList;

    testsupport::PtySession second;
    if (GetParam().brokenOff) {
        ASSERT_TRUE(second.start(ties, {}, options()));
        ASSERT_TRUE(second.waitForText("  1 Mia Kross          594:      0")) << second.screenText();
        second.send(testsupport::keyCtrlC);
        ASSERT_NO_FATAL_FAILURE(expectEnd(second, 130));
        // The blocks finished before the tie, and the first run's whole list beside them.
        EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), headingBlock);
    } else {
        ASSERT_NO_FATAL_FAILURE(settleTheList(second));
        EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), firstList);
    }
    EXPECT_EQ(readFile(folder.path / "RESULT.OLD"), firstList);
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

INSTANTIATE_TEST_SUITE_P(Runs, EarlierList,
                         ::testing::Values(SecondRun{"finished", false}, SecondRun{"brokenOffAtItsFirstTie", true}),
                         [](const ::testing::TestParamInfo<SecondRun>& test) { return std::string(test.param.name); });

using WrongFolder = InFolder;

TEST_F(WrongFolder, WithoutRESULTTXTNothingIsDeletedOrRenamed) {
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.FIN", "the finished list\r\n");
    writeFile(folder.path / "RESULT.OLD", "the list before it\r\n");
    const auto before = folder.contents();
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText("***Error: Can't find RESULT.TXT!")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(expectEnd(1));
    EXPECT_EQ(folder.contents(), before);
}

// ---- files that are there but cannot be read ----

struct Unreadable {
    const char* name;
    const char* file;
    void (*prepare)(const fs::path& at);
    const char* message;
};

const Unreadable unreadables[] = {
    {"rulesAtMode000", "RULES.TIE",
     [](const fs::path& at) {
         writeFile(at, oneCriterion);
         ::chmod(at.c_str(), 0);
     },
     "***Error: Can't read RULES.TIE: Permission denied"},
    {"rulesAPipe", "RULES.TIE", [](const fs::path& at) { ::mkfifo(at.c_str(), 0644); },
     "***Error: Can't read RULES.TIE: Not a regular file"},
    {"listAtMode000", "RESULT.TXT",
     [](const fs::path& at) {
         writeFile(at, list);
         ::chmod(at.c_str(), 0);
     },
     "***Error: Can't read RESULT.TXT: Permission denied"},
    {"listAFolder", "RESULT.TXT", [](const fs::path& at) { fs::create_directory(at); },
     "***Error: Can't read RESULT.TXT: Is a directory"},
    {"listAPipe", "RESULT.TXT", [](const fs::path& at) { ::mkfifo(at.c_str(), 0644); },
     "***Error: Can't read RESULT.TXT: Not a regular file"},
};

void PrintTo(const Unreadable& example, std::ostream* out) { *out << example.name; }

class UnreadableFile : public InFolder, public ::testing::WithParamInterface<Unreadable> {};

// Run as `nobody` when the tests run as root, whose permissions would read anything, in a folder it
// may read but not change.
TEST_P(UnreadableFile, EndsTheRunSayingWhyAndIsNeverReplaced) {
    const Unreadable& example = GetParam();
    if (std::string(example.file) != "RULES.TIE") writeFile(folder.path / "RULES.TIE", oneCriterion);
    if (std::string(example.file) != "RESULT.TXT") writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RESULT.FIN", "the finished list\r\n");
    example.prepare(folder.path / example.file);
    const auto before = folder.contents();
    testsupport::PtyOptions chosen = options();
    testsupport::ScratchFolder tool("ties_tool");
    const std::string program = testsupport::asModeBoundUser(ties, chosen, tool);
    ASSERT_NE(program, "");
    ASSERT_EQ(::chmod(folder.path.c_str(), 0755), 0);
    ASSERT_TRUE(term.start(program, {}, chosen));
    ASSERT_TRUE(term.waitForText(example.message)) << term.screenText();
    // Keys that would define and save new rules, had the file been taken for missing.
    term.send("da\rhs1\r");
    ASSERT_NO_FATAL_FAILURE(expectEnd(1));
    EXPECT_FALSE(term.contains("Can't find")) << term.screenText();
    EXPECT_EQ(folder.contents(), before);
    ::chmod(folder.path.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::ValuesIn(unreadables),
                         [](const ::testing::TestParamInfo<Unreadable>& test) { return std::string(test.param.name); });

// ---- the definition dialog ----

using DefinitionDialog = InFolder;

// Killed at the parameters line, the tool has made no rules file yet: only the run's record stays,
// saying that nothing was begun. The next run removes it and the tool's own leftover, and keeps
// every other file, the user's backups of the rules among them.
TEST_F(DefinitionDialog, KilledAtTheParametersLineLeavesNothingAndTheNextRunKeepsTheUsersFiles) {
    writeFile(folder.path / "RESULT.TXT", list);
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_NO_FATAL_FAILURE(dialog::defineCriteria(term, {{"Inner tens ___", 'h'}}));
    term.send("s1");
    ASSERT_TRUE(term.waitForText("(Or just press Enter)")) << term.screenText();
    term.send("club final");
    ASSERT_TRUE(term.waitForText("club final")) << term.screenText();
    term.signal(SIGKILL);
    ASSERT_TRUE(term.waitExit());
    EXPECT_EQ(term.termSignal(), SIGKILL);
    auto left = folder.contents();
    ASSERT_EQ(left.count("TIES.RUN"), 1u);
    EXPECT_TRUE(left["TIES.RUN"].ends_with(", step: started\r\n")) << left["TIES.RUN"];
    left.erase("TIES.RUN");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"RESULT.TXT", list}}));

    const std::map<std::string, std::string> usersFiles = {
        {"RESULT.TXT", list},
        {"RULES.TIE.BACKUP", oneCriterion},
        {"RULES.TIE.2025v2", oneCriterion},
        {"RULES.TIE.q7Zk2P", "Parameters: half made\r\n"},
    };
    for (const auto& [name, bytes] : usersFiles) writeFile(folder.path / name, bytes);
    writeFile(folder.path / "TIES.NEW", "Parameters: half made\r\n");
    testsupport::PtySession next;
    ASSERT_TRUE(next.start(ties, {}, options()));
    ASSERT_TRUE(next.waitForText(" q: Quit")) << next.screenText();
    EXPECT_TRUE(next.contains("Can't find the file RULES.TIE"));
    next.send("q");
    ASSERT_TRUE(next.waitExit());
    EXPECT_TRUE(next.exitedWith(0)) << next.exitDescription();
    EXPECT_EQ(folder.contents(), usersFiles);
}

TEST_F(DefinitionDialog, ASaveCountItWillNotTakeSaysWhyOnTheLineAndAsksAgain) {
    writeFile(folder.path / "RESULT.TXT", list);
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText(" q: Quit")) << term.screenText();
    term.send("d");
    ASSERT_TRUE(term.waitForText("123456789012345678901234567890")) << term.screenText();
    term.send("Inner tens ___\r");
    ASSERT_TRUE(term.waitForText("l: Low score is best")) << term.screenText();
    term.send("h");
    ASSERT_TRUE(term.waitForText("    q: Quit, discard definitions")) << term.screenText();
    term.send("3");
    ASSERT_TRUE(term.waitForText("Criterion 3:")) << term.screenText();
    ASSERT_TRUE(term.waitUntil([&] { return dialog::rowWith(term, "123456789012345678901234567890") == term.cursorRow() - 1; }));
    term.send("Last series ___\r");
    ASSERT_TRUE(term.waitForText("l: Low score is best")) << term.screenText();
    term.send("l");
    ASSERT_TRUE(term.waitUntil([&] { return dialog::rowWith(term, "    q: Quit, discard definitions") == term.cursorRow() - 1; }));
    term.send("s");
    ASSERT_TRUE(term.waitForText("Seems that 3 criteria were defined.")) << term.screenText();
    ASSERT_TRUE(term.waitForText("How many shall be saved?")) << term.screenText();
    const int countRow = dialog::rowWith(term, "How many shall be saved?") + 1;
    term.send("3");
    const std::string refusal = "3 Only 1 or 0 criteria can be saved: 2 is missing";
    ASSERT_TRUE(term.waitForTextAt(countRow, 0, refusal)) << term.screenText();
    EXPECT_TRUE(term.waitUntil([&] { return term.cursorRow() == countRow && term.cursorCol() == 0; }));
    term.send("1");
    ASSERT_TRUE(term.waitForText("(Or just press Enter)")) << term.screenText();
    EXPECT_FALSE(term.contains("Only 1 or 0")) << term.screenText();
    // The screen has scrolled on since: the line is found again.
    EXPECT_EQ(term.rowText(dialog::rowWith(term, "How many shall be saved?") + 1).substr(0, 2), "1 ");
    term.send("\r");
    ASSERT_TRUE(term.waitForText("  1 Tom Hale           594:      0")) << term.screenText();
    term.send(testsupport::keyCtrlC);
    ASSERT_NO_FATAL_FAILURE(expectEnd(130));
    EXPECT_EQ(readFile(folder.path / "RULES.TIE"), "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n");
}

} // namespace
