/*
 * Checks the tie dialog from the outside: each test writes a rules file and a result list into a
 * temporary folder, runs the whole tool on scripted keys, and compares RESULT.FIN line by line.
 * Where the screen matters too, the test keeps the transcript and looks at the screens recorded
 * while the tool waited for a key. The index into those waits is the number of keys already taken,
 * so waits[0] is the first dialog untouched and waits[5] the screen after five keys. The input
 * files must be in place before the run, and the keys must bring every tie group to its end, or
 * the shared checks of a normal finish fail.
 */
#include "ties/resolve.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/script.h"
#include "ties/flow.h"
#include "ties/keyboard.h"
#include "ties/runend.h"
#include "ties/format.h"
#include "ties/rules.h"
#include "ties/testkit.h"

using namespace ties;
using ties::testkit::crlfLines;
using ties::testkit::rowWith;
using ties::testkit::screenText;
using ties::testkit::TempFolder;

namespace {

// The dialog, driven through the whole tool: the keys typed and RESULT.FIN afterwards.
script::Transcript runTool(const TempFolder& folder, const std::vector<int>& keys) {
    return script::run(keys, [] { runTies(); }, folder.options());
}

// Builds the rules file: a heading, one line per criterion and a closing "#0:". The pair {'h',
// "Jump ___"} in first place becomes "#1:h:Jump ___"; the letter says whether the high or the low
// score wins.
std::string rulesWith(const std::vector<std::pair<char, std::string>>& defined) {
    std::vector<std::string> lines = {"Parameters: "};
    // Criteria are numbered from 1 in the order given, and the dialog's heading shows the same
    // numbers.
    for (std::size_t at = 0; at < defined.size(); ++at)
        lines.push_back("#" + std::to_string(at + 1) + ":" + defined[at].first + ":" + defined[at].second);
    lines.push_back("#0:");
    return crlfLines(lines);
}

std::vector<int> keysOf(const std::string& text) { return script::keysOf(text); }

// GoogleTest makes a new fixture object for each test, so the tests do not share a folder; a test
// that loops over several cases writes over its own files.
class Dialog : public ::testing::Test {
protected:
    TempFolder folder;

    // Has to run before finishedAfter, which reads RESULT.TXT before the tool starts. A list may
    // end with the file or with a line such as "end": that reads as rank 0, which closes the
    // block, and the line still goes out with it.
    void prepare(const std::vector<std::pair<char, std::string>>& defined, const std::vector<std::string>& lines) {
        folder.write("RULES.TIE", rulesWith(defined));
        folder.write("RESULT.TXT", crlfLines(lines));
    }

    // Runs to the end, which must be the normal one, and gives RESULT.FIN.
    std::string finishedAfter(const std::vector<int>& keys, script::Transcript* kept = nullptr) {
        // Kept to show after the run that the tool left its input as it was.
        std::string before = folder.read("RESULT.TXT");
        script::Transcript run = runTool(folder, keys);
        // These are EXPECT checks, so a bad ending is reported with its last screen and the test
        // still goes on to compare RESULT.FIN.
        EXPECT_EQ(run.status, 0) << screenText(run.final);
        EXPECT_FALSE(run.ranOutOfKeys) << screenText(run.final);
        EXPECT_NE(screenText(run.final).find("Finished.  New file is RESULT.FIN"), std::string::npos);
        EXPECT_EQ(folder.read("RESULT.TXT"), before);
        // Copied out only for tests that look at screens or bells; the others leave the pointer
        // null.
        if (kept != nullptr) *kept = run;
        return folder.read("RESULT.FIN");
    }
};

// Bert's 10 beats Anna's 8, so he keeps rank 4 and she moves to 5. The score fills the criterion's
// underscores from the right: 10 in "Jump ___" gives "Jump  10", and 8 gives "Jump   8".
TEST_F(Dialog, HighScoreWinsThePair) {
    prepare({{'h', "Jump ___"}}, {"  4 Anna", "  4 Bert", "end"});
    EXPECT_EQ(finishedAfter(keysOf("8\r10t")), crlfLines({"  4 Bert Jump  10", "  5 Anna Jump   8", "end"}));
}

// The new rank replaces the three characters of the old one but may itself be wider: 1000 takes
// four columns and pushes the rest of Bert's line one to the right, losing nothing.
TEST_F(Dialog, ARankPast999IsWrittenWhole) {
    prepare({{'h', "Jump ___"}}, {"999 Anna", "999 Bert", "end"});
    EXPECT_EQ(finishedAfter(keysOf("5\r3t")), crlfLines({"999 Anna Jump   5", "1000 Bert Jump   3", "end"}));
}

TEST_F(Dialog, LowScoreWinsUnderALowCriterion) {
    prepare({{'l', "Time ___"}}, {"  4 Anna", "  4 Bert", "end"});
    EXPECT_EQ(finishedAfter(keysOf("8\r10t")), crlfLines({"  4 Anna Time   8", "  5 Bert Time  10", "end"}));
}

// Two sevens decide nothing, so the same pair is shown again for criterion 2, where 2 beats 1.
// Only the criterion that decided is written; the sevens leave no trace in RESULT.FIN.
TEST_F(Dialog, EqualScoresComeBackForTheNextCriterion) {
    prepare({{'h', "A ___"}, {'h', "B ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    EXPECT_EQ(finishedAfter(keysOf("7\r7t") + keysOf("1\r2t"), &run), crlfLines({"  4 Bert B   2", "  5 Anna B   1"}));
    EXPECT_NE(screenText(run.final).find("Data entry for criterion 2: B ___"), std::string::npos);
}

// With no further criterion to ask, the group is not shown again: both keep rank 4, and both lines
// still carry the score they were given.
TEST_F(Dialog, EqualScoresUnderTheOnlyCriterionStayTied) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("7\r7t")), crlfLines({"  4 Anna A   7", "  4 Bert A   7"}));
}

// An entry without a typed score counts as 0, so "t" alone makes an equal pair, which is annotated
// like any other.
TEST_F(Dialog, NoScoresTypedGivesZeroes) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("t")), crlfLines({"  4 Anna A   0", "  4 Bert A   0"}));
}

// The two twelves settle criterion 1 without parting the pair. The 5 typed for criterion 2 is
// given up by "a", so the annotation stays that of A with 12.
TEST_F(Dialog, AcceptKeepsTheLastBreakingCriterion) {
    prepare({{'h', "A ___"}, {'h', "B ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("12\r12t5a")), crlfLines({"  4 Anna A  12", "  4 Bert A  12"}));
}

// No criterion had been settled when "a" came, so the typed 5 and 6 are dropped and the lines go
// out as they were read.
TEST_F(Dialog, AcceptBeforeAnyCriterionWritesNoAnnotation) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert", "  6 Carl"});
    EXPECT_EQ(finishedAfter(keysOf("5\r6a")), crlfLines({"  4 Anna", "  4 Bert", "  6 Carl"}));
}

// "c" goes round to the first criterion after the last, which here is the same one. The 5 and 6 do
// not survive it: Anna ends with 0 although nothing is typed for her again.
TEST_F(Dialog, NextCriterionWithOneCriterionShowsItAgainWithScoresCleared) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    EXPECT_EQ(finishedAfter(keysOf("5\r6c") + keysOf("\r3t"), &run), crlfLines({"  4 Bert A   3", "  5 Anna A   0"}));
    // The wait after "c": the same group for criterion 1 again, both scores 0.
    const platform::Screen& again = run.waits[5];
    std::string shown = screenText(again);
    EXPECT_NE(shown.find("next Criterion:\n\nData entry for criterion 1: A ___"), std::string::npos) << shown;
    // Columns 63 to 70 hold a colon and the score right-aligned in seven; the number being typed
    // starts at column 73. By this wait the Enter after "c" has been taken as well; with no digits
    // before it, it changes no score.
    EXPECT_EQ(script::rowOf(again, rowWith(again, "  4 Anna")).substr(63, 8), ":      0");
    EXPECT_EQ(script::rowOf(again, rowWith(again, "  4 Bert")).substr(63, 8), ":      0");
}

// "c" passes over A without settling it, so nothing of A is written. B is a low criterion, which
// is why 5 comes before 6.
TEST_F(Dialog, NextCriterionCyclesThroughTheCriteria) {
    prepare({{'h', "A ___"}, {'l', "B ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("c5\r6t")), crlfLines({"  4 Anna B   5", "  5 Bert B   6"}));
}

TEST_F(Dialog, ANumberAbove32767RingsAndIsDropped) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    // The 8 would make 32768, so it rings and the whole number goes, not just that digit. The
    // "-17" that follows is a fresh number for Anna, and Bert's untouched 0 is higher.
    std::string finished = finishedAfter(keysOf("32768-17\rt"), &run);
    EXPECT_EQ(run.bells, 1);
    EXPECT_EQ(finished, crlfLines({"  4 Bert A   0", "  5 Anna A -17"}));
    // After the fifth digit the field is empty and the cursor back at its start.
    const platform::Screen& afterBell = run.waits[5];
    int row = rowWith(afterBell, "  4 Anna");
    EXPECT_EQ(script::rowOf(afterBell, row).substr(73), "       ");
    EXPECT_EQ(afterBell.cursorRow, row);
    EXPECT_EQ(afterBell.cursorCol, 73);
    // After -17 and Enter: the score shown on Anna's row, the cursor on Bert's.
    const platform::Screen& afterEnter = run.waits[9];
    // Enter moves the number from the typing field to the score column, so everything right of
    // column 70 must be blank again.
    EXPECT_EQ(script::rowOf(afterEnter, row).substr(63), ":    -17" + std::string(9, ' '));
    EXPECT_EQ(afterEnter.cursorRow, row + 1);
    EXPECT_EQ(afterEnter.cursorCol, 73);
}

// There is no Enter between the number and the command: "t" first stores 12 for Anna and then
// settles the tie, with Bert at 0.
TEST_F(Dialog, ANumberEndsWithTheCommandThatFollows) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("12t")), crlfLines({"  4 Anna A  12", "  5 Bert A   0"}));
}

// A character the PC lacks, typed in the middle of a score, rings the bell and is not taken: the
// digits on either side of it make one number.
TEST_F(Dialog, ACharacterThePcLacksRingsAndLeavesTheNumberWhole) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    std::vector<int> keys = keysOf("1") + std::vector<int>{keys::lacking} + keysOf("2t");
    EXPECT_EQ(finishedAfter(keys, &run), crlfLines({"  4 Anna A  12", "  5 Bert A   0"}));
    EXPECT_EQ(run.bells, 1);
}

// Alt+letter is the PC's extended key (code 0 and the letter's scan code), not the letter: in the
// dialog it is a key without a meaning. It ends a number in progress as any such key does, is dropped
// after a lone "-", and never settles, switches or accepts the tie.
TEST_F(Dialog, AltLettersAreKeysWithoutAMeaning) {
    const int altT = keys::altLetter('t');
    const int altA = keys::altLetter('a');
    const int altC = keys::altLetter('C');
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<std::string> finished;
    };
    // The expected ranks tell the possible readings apart. In "between the digits", Alt+C ends the
    // 1, and the 2 then starts a new number that replaces it: Anna gets 2 and loses to Bert's 3,
    // where a joined 12 would have won. After the lone minus, the 5 is plain 5, not -5.
    const Case cases[] = {
        {"alone, before the scores", std::vector<int>{altT, altA, altC} + keysOf("8\r10t"),
         {"  4 Bert A  10", "  5 Anna A   8"}},
        {"ending a number, which is kept", keysOf("12") + std::vector<int>{altT} + keysOf("\r3t"),
         {"  4 Anna A  12", "  5 Bert A   3"}},
        {"after a minus, dropped with it", keysOf("-") + std::vector<int>{altA} + keysOf("5\r7t"),
         {"  4 Bert A   7", "  5 Anna A   5"}},
        {"between the digits of a number", keysOf("1") + std::vector<int>{altC} + keysOf("2\r3t"),
         {"  4 Bert A   3", "  5 Anna A   2"}},
        {"then the letter itself acts", std::vector<int>{altA} + keysOf("a"), {"  4 Anna", "  4 Bert"}},
    };
    // Each case rewrites both input files and runs the tool afresh; the name in the message tells
    // which one failed.
    for (const Case& c : cases) {
        prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
        script::Transcript run;
        EXPECT_EQ(finishedAfter(c.keys, &run), crlfLines(c.finished)) << c.name;
        EXPECT_EQ(run.bells, 0) << c.name;
    }
}

// Had the "t" settled the tie, both lines would carry "A   0"; plain lines show that only the "a"
// took effect.
TEST_F(Dialog, MinusThenACommandDropsBoth) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    // "-" then "t": the field is cleared and the dialog goes on; "a" then accepts.
    EXPECT_EQ(finishedAfter(keysOf("-ta"), &run), crlfLines({"  4 Anna", "  4 Bert"}));
    const platform::Screen& afterT = run.waits[2];
    EXPECT_NE(screenText(afterT).find("alternatives:"), std::string::npos);
    EXPECT_EQ(script::rowOf(afterT, rowWith(afterT, "  4 Anna")).substr(73), "       ");
}

// Both keys drop the whole number, not its last digit. Otherwise Anna would end with 51 instead of
// 1 and Bert with 62 instead of 2.
TEST_F(Dialog, BackspaceAndDelClearTheNumber) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    std::vector<int> keys = keysOf("55") + std::vector<int>{keys::backspace} + keysOf("1\r66") +
                            std::vector<int>{keys::del} + keysOf("2t");
    EXPECT_EQ(finishedAfter(keys), crlfLines({"  4 Bert A   2", "  5 Anna A   1"}));
}

// None of these keys leaves Anna's row. The space stores 12, the 3 starts a new number, and the
// minus ends that one and begins -5, the last to be stored. Bert keeps 0 and wins.
TEST_F(Dialog, ASecondNumberOnTheRowReplacesTheFirst) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    EXPECT_EQ(finishedAfter(keysOf("12 3-5t")), crlfLines({"  4 Bert A   0", "  5 Anna A  -5"}));
}

// Covers all three letters: "C" moves to criterion 2, "T" settles the first pair under it, and "A"
// accepts the second pair, which has no annotation because no criterion was settled for it.
TEST_F(Dialog, LetterCommandsWorkInCapitals) {
    prepare({{'h', "A ___"}, {'h', "B ___"}}, {"  4 Anna", "  4 Bert", "  6 Carl", "  6 Dora"});
    EXPECT_EQ(finishedAfter(keysOf("C1\r2T") + keysOf("A")),
              crlfLines({"  4 Bert B   2", "  5 Anna B   1", "  6 Carl", "  6 Dora"}));
}

TEST_F(Dialog, UpAndDownStopAtTheGroupsEnds) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert", "  4 Carl"});
    // The third Down finds Carl already last and stays. Enter stores his 9 and has no row to move
    // to either, so a single Up reaches Bert.
    std::vector<int> keys = keysOf("1") + std::vector<int>{keys::up} + keysOf("2") +
                            std::vector<int>{keys::down, keys::down, keys::down} + keysOf("9") +
                            std::vector<int>{keys::enter, keys::up} + keysOf("5t");
    script::Transcript run;
    // Anna: 1 replaced by 2 on the same row; Carl: 9; Bert: 5.
    EXPECT_EQ(finishedAfter(keys, &run), crlfLines({"  4 Carl A   9", "  5 Bert A   5", "  6 Anna A   2"}));
    // The screen after "1" and Up: the number was stored although the cursor could not move.
    const platform::Screen& afterUp = run.waits[2];
    int annaRow = rowWith(afterUp, "  4 Anna");
    EXPECT_EQ(afterUp.cursorRow, annaRow);
    EXPECT_EQ(script::rowOf(afterUp, annaRow).substr(63, 8), ":      1");
}

TEST_F(Dialog, RowsOfAShortFirstLine) {
    // Eighty characters, so its end cannot fit before the score column; the row must show the
    // first 63 and nothing of "TAIL80".
    std::string eighty = "  4 " + std::string(70, 'b') + "TAIL80";
    prepare({{'h', "A ___"}}, {"  4 Anna", eighty});
    script::Transcript run;
    finishedAfter(keysOf("a"), &run);
    const platform::Screen& shown = run.waits[0];
    int row = rowWith(shown, "  4 Anna");
    // An ASSERT, so that the test stops here rather than reading rows from a position that was not
    // found.
    ASSERT_GE(row, 0);
    // Entries are right-aligned to end at column 62, next to the colon: 55 blanks and the eight
    // characters of "  4 Anna" fill the 63 columns.
    EXPECT_EQ(script::rowOf(shown, row), std::string(55, ' ') + "  4 Anna:      0" + std::string(9, ' '));
    EXPECT_EQ(script::rowOf(shown, row + 1), eighty.substr(0, 63) + ":      0" + std::string(9, ' '));
    EXPECT_EQ(testkit::trimmedRow(shown, row + 2), "");
    EXPECT_EQ(testkit::trimmedRow(shown, row + 3),
              "alternatives: a number, up/down, next Tie, next Criterion, Accept tie");
    EXPECT_EQ(shown.cursorRow, row);
    EXPECT_EQ(shown.cursorCol, 73);
}

// When the first line of the group is too long for 63 columns, every row of the group is split: 51
// columns for the start, " ... ", and the last six characters right-aligned in seven (51 + 5 + 7 =
// 63). Short entries follow the same layout, so "  4 Bert" appears on both sides. Only the display
// is cut; RESULT.FIN gets the lines whole.
TEST_F(Dialog, RowsOfALongFirstLine) {
    std::string longLine = "  4 " + std::string(55, 'a') + "Last66";
    std::string longer = "  4 " + std::string(500, 'b') + "kept whole " + "END789";
    prepare({{'h', "A ___"}}, {longLine, "  4 Bert", longer, "  4 x"});
    script::Transcript run;
    std::string finished = finishedAfter(keysOf("a"), &run);
    EXPECT_EQ(finished, crlfLines({longLine, "  4 Bert", longer, "  4 x"}));
    const platform::Screen& shown = run.waits[0];
    int row = rowWith(shown, "Last66");
    ASSERT_GE(row, 0);
    EXPECT_EQ(script::rowOf(shown, row), longLine.substr(0, 51) + " ... " + " Last66" + ":      0" + std::string(9, ' '));
    EXPECT_EQ(script::rowOf(shown, row + 1),
              std::string(43, ' ') + "  4 Bert" + " ... " + " 4 Bert" + ":      0" + std::string(9, ' '));
    EXPECT_EQ(script::rowOf(shown, row + 2), longer.substr(0, 51) + " ... " + " END789" + ":      0" + std::string(9, ' '));
    EXPECT_EQ(script::rowOf(shown, row + 3),
              std::string(46, ' ') + "  4 x" + " ... " + "    4 x" + ":      0" + std::string(9, ' '));
}

TEST_F(Dialog, DigitsBeyondTheFieldCountButDoNotShow) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert"});
    script::Transcript run;
    EXPECT_EQ(finishedAfter(keysOf("0000000000012t"), &run), crlfLines({"  4 Anna A  12", "  5 Bert A   0"}));
    const platform::Screen& typed = run.waits[13];
    int row = rowWith(typed, "  4 Anna");
    // Six digits show and the last column stays blank, while the later digits still count towards
    // the 12.
    EXPECT_EQ(script::rowOf(typed, row).substr(73), "000000 ");
    // Bert's row keeps its place, starting at column 55, so the surplus digits did not run over
    // into it.
    EXPECT_EQ(testkit::trimmedRow(typed, row + 1).find("  4 Bert"), 55u);
}

TEST_F(Dialog, ScrolledDialogsFindTheirRows) {
    // Enough ties that later dialogs are written at the bottom of a scrolled screen.
    std::vector<std::string> lines;
    // A tie of six takes up six places, so the groups start at ranks 1, 7, 13 and 19.
    for (int group = 0; group < 4; ++group)
        for (int member = 0; member < 6; ++member)
            lines.push_back(rightAligned(group * 6 + 1, 3) + " g" + std::to_string(group) + "m" + std::to_string(member));
    prepare({{'h', "S ___"}}, lines);
    std::string keys;
    for (int group = 0; group < 4; ++group) keys += "1\r2\r3\r4\r5\r6t";
    script::Transcript run;
    std::string finished = finishedAfter(keysOf(keys), &run);
    std::vector<std::string> expected;
    // Member 5 scored 6, the highest, and takes the group's first rank; member 0 scored 1 and
    // takes the last. In group 1 that is ranks 7 to 12, so each group comes out in reverse order.
    for (int group = 0; group < 4; ++group)
        for (int member = 5; member >= 0; --member)
            expected.push_back(rightAligned(group * 6 + 6 - member, 3) + " g" + std::to_string(group) + "m" +
                               std::to_string(member) + " S   " + std::to_string(member + 1));
    EXPECT_EQ(finished, crlfLines(expected));
    // The last dialog, after its fifth Enter: every score on its own entry's row.
    const platform::Screen& late = run.waits[run.waits.size() - 2];
    // Two from the end is the wait before the final "6", so the sixth member has no score yet and
    // is left out; the cursor must stand on its row.
    for (int member = 0; member < 5; ++member) {
        int row = rowWith(late, " g3m" + std::to_string(member));
        ASSERT_GE(row, 0);
        EXPECT_EQ(script::rowOf(late, row).substr(63, 8), ":      " + std::to_string(member + 1));
    }
    EXPECT_EQ(late.cursorRow, rowWith(late, " g3m5"));
}

TEST_F(Dialog, LeavingWritesTheMessageOnTheBottomRow) {
    prepare({{'h', "A ___"}}, {"  4 Anna", "  4 Bert", "  6 Carl", "  6 Dora"});
    script::Transcript run;
    // "t" gives Anna and Bert 0 each and leaves them tied under the only criterion, which brings
    // up the pair at rank 6; "a" then accepts that one.
    finishedAfter(keysOf("ta"), &run);
    const platform::Screen& next = run.waits[1];
    // The colon matters: the alternatives line also contains "next Tie", but followed by a comma.
    int tieRow = rowWith(next, "next Tie:");
    EXPECT_EQ(testkit::trimmedRow(next, tieRow - 1), "");
    // The message stood on the bottom row when written; the next dialog follows it.
    EXPECT_NE(screenText(next).find("next Tie:\n\nData entry for criterion 1: A ___\n\n"), std::string::npos);
    std::string finalText = screenText(run.final);
    EXPECT_NE(finalText.find("tie Accepted\n\nFinished.  New file is RESULT.FIN"), std::string::npos) << finalText;
}

// A tie of more than twenty shows twenty rows and scrolls one entry at a time; the whole tie is
// ranked as one group, each score staying with its entry.
TEST_F(Dialog, ATieLargerThanTwentyScrollsAndIsRankedAsOneGroup) {
    // Both sizes exceed the twenty rows shown, by 5 and by 25 entries; the second is also more
    // than two windows long.
    for (int size : {25, 45}) {
        std::vector<std::string> lines;
        for (int member = 0; member < size; ++member) lines.push_back("  1 m" + std::to_string(member));
        prepare({{'h', "S ___"}}, lines);
        std::vector<int> keys;
        for (int member = 0; member < size; ++member) keys = keys + keysOf(std::to_string(member + 1) + "\r");
        // Scores from 10 on take two digits, so the position cannot be worked out from the entry
        // count alone. One more Enter comes before the first Up, hence the wait at firstUp + 1
        // below shows the dialog after that Enter and before any Up.
        std::size_t firstUp = keys.size();
        // Enter on the last entry stays there; Up goes all the way back to the first.
        keys = keys + keysOf("\r") + std::vector<int>(static_cast<std::size_t>(size), keys::up) + keysOf("t");
        script::Transcript run;
        std::string finished = finishedAfter(keys, &run);
        std::vector<std::string> expected;
        // The last member typed has the highest score, so the order is fully reversed: of 25, m24
        // gets rank 1 with 25 and m0 rank 25 with 1.
        for (int member = size - 1; member >= 0; --member)
            expected.push_back(rightAligned(size - member, 3) + " m" + std::to_string(member) + " S " +
                               rightAligned(member + 1, 3));
        EXPECT_EQ(finished, crlfLines(expected)) << size;

        // Twenty rows between the heading and the alternatives line, wherever the window stands.
        auto shownMembers = [](const platform::Screen& shown) {
            int heading = rowWith(shown, "Data entry for criterion 1");
            std::vector<std::string> rows;
            // One blank row follows the heading and one precedes the alternatives line; the loop
            // takes just the rows between them. The 16 columns cut out are eight of entry text and
            // eight of colon and score.
            for (int row = heading + 2; row < rowWith(shown, "alternatives:") - 1; ++row)
                rows.push_back(script::rowOf(shown, row).substr(55, 16));
            return rows;
        };
        auto rowsFrom = [](int firstMember, bool withScores) {
            std::vector<std::string> rows;
            for (int member = firstMember; member < firstMember + 20; ++member) {
                std::string line = "  1 m" + std::to_string(member);
                // Names of one and two digits differ in length, so each is padded on the left to
                // eight columns, as the dialog right-aligns it.
                rows.push_back(std::string(8 - line.size(), ' ') + line + ":" + rightAligned(withScores ? member + 1 : 0, 7));
            }
            return rows;
        };
        const platform::Screen& atStart = run.waits[0];
        EXPECT_EQ(shownMembers(atStart), rowsFrom(0, false)) << size;
        const platform::Screen& atTheEnd = run.waits[firstUp + 1];
        // The window has moved just far enough to show the last entry: members 5 to 24 of 25, each
        // with its own score.
        EXPECT_EQ(shownMembers(atTheEnd), rowsFrom(size - 20, true)) << size;
        EXPECT_EQ(atTheEnd.cursorRow, rowWith(atTheEnd, "alternatives:") - 2) << size;
        EXPECT_EQ(atTheEnd.cursorCol, 73) << size;
        // Scrolling through the entries happens between heading and alternatives line; the dialog
        // itself stays where it was on the screen.
        EXPECT_EQ(rowWith(atTheEnd, "alternatives:"), rowWith(atStart, "alternatives:")) << size;
        const platform::Screen& backAtTheTop = run.waits.back();
        // The wait for the final "t", after one Up per entry. One fewer would reach the top; the
        // extra one must leave the cursor on the first entry.
        EXPECT_EQ(shownMembers(backAtTheTop), rowsFrom(0, true)) << size;
        EXPECT_EQ(backAtTheTop.cursorRow, rowWith(backAtTheTop, "  1 m0:")) << size;
    }
}

TEST_F(Dialog, NextCriterionAndAcceptActOnTheWholeTie) {
    std::vector<std::string> lines;
    for (int member = 0; member < 25; ++member) lines.push_back("  1 m" + std::to_string(member));
    prepare({{'h', "S ___"}, {'h', "T ___"}}, lines);
    // Twenty-two Downs lead from m0 to m22, beyond the first twenty rows, so "c" is given while
    // the window is scrolled. It drops the 5 and the 7, and "a" then leaves all 25 lines as they
    // were.
    std::vector<int> keys = keysOf("5") + std::vector<int>(22, keys::down) + keysOf("7ca");
    script::Transcript run;
    std::string finished = finishedAfter(keys, &run);
    EXPECT_EQ(finished, crlfLines(lines));
    // One wait per key shows that every key was needed, so the last wait is the one answered by
    // "a".
    ASSERT_EQ(run.waits.size(), keys.size());
    // The tie shown again for the next criterion starts at its first entry, every score 0.
    const platform::Screen& again = run.waits.back();
    int heading = rowWith(again, "Data entry for criterion 2: T ___");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(testkit::trimmedRow(again, heading + 2), std::string(57, ' ') + "  1 m0:      0");
    // The twentieth and last row shown. Its text is one character longer than that of m0, hence 56
    // blanks instead of 57.
    EXPECT_EQ(testkit::trimmedRow(again, heading + 21), std::string(56, ' ') + "  1 m19:      0");
    EXPECT_EQ(again.cursorRow, heading + 2);
}

} // namespace
