/*
 * Checks the reading and the defining of criteria by running both as scripted console sessions,
 * then comparing exit status, screen, bells and the bytes of RULES.TIE with what is expected. The
 * reader tests write a file into a temporary folder and show the table it yields; the writer tests
 * feed keystrokes to defineRules. A key string follows the dialog: a criterion's text and Enter,
 * its direction key, then at the menu Enter for the next criterion, a digit for that criterion, s
 * to save or q to quit. After s come the count and the parameters, closed by Enter. Each test
 * works in a temporary folder of its own, so no RULES.TIE carries over from one to another.
 */
#include "ties/rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "ties/console.h"
#include "ties/flow.h"
#include "ties/keyboard.h"
#include "ties/runend.h"
#include "ties/testkit.h"

using namespace ties;
using ties::testkit::crlfLines;
using ties::testkit::screenText;
using ties::testkit::TempFolder;

namespace {

// Reads RULES.TIE in a child and shows the table as "count N" and one "[direction][text]" per
// criterion, with "high" or "low" for each.
script::Transcript readInChild(const TempFolder& folder) {
    // A child is needed because readRules ends the program on a wrong number; the parent then
    // finds the exit status and the message in the transcript. The key list is empty, as reading
    // asks the operator nothing.
    return script::run(
        {},
        [] {
            TextReader reader;
            // No expected screen holds these words, so a file that failed to open shows up as a
            // mismatch even though the reading goes on.
            if (!openForReading(reader, rulesFileName)) putText("not opened");
            readRules(reader);
            putText("count " + std::to_string(criterionCount) + "\n");
            for (int n = 1; n <= criterionCount; ++n) {
                putText("[");
                // The direction and the text come raw from the file and may hold control bytes, so
                // they go out as glyphs and cannot move the cursor or clear the screen.
                putGlyphs(std::string(1, criteria[n].direction));
                putText("][");
                putGlyphs(criteria[n].text);
                putText(highIsBest(n) ? "] high\n" : "] low\n");
            }
        },
        folder.options());
}

// One rules file and the outcome of reading it. For a file that ends the run, shown is the error
// message alone, because the count is printed after readRules returns.
struct ReaderCase {
    const char* name;
    std::string file;
    std::string shown; // the screen after reading
    int status;
};

// As long as criterionTextLimit, so one more character must be cut. It has to stay above
// readerCases, whose rows use it while they are initialized: objects in one source file are
// initialized in the order they are defined.
const std::string thirty = "123456789012345678901234567890";

// The number on a line must be one more than the last, and 0 ends the table. When the end line is
// missing, the last number read is what the message names: after criteria 1 to 3 it says "3. 4
// expected". A second line without # and a digit reads as an empty table, not as an error.
// Direction is case-sensitive here, so H ranks low. The nonsense row gives its length, 6, because
// its bytes begin with a zero that would otherwise end the string.
const ReaderCase readerCases[] = {
    {"end line right after the parameters", "Parameters: \r\n#0:\r\n", "count 0", 0},
    {"two criteria", crlfLines({"Parameters: x", "#1:h:Time ___", "#2:l:Faults __", "#0:"}),
     "count 2\n[h][Time ___] high\n[l][Faults __] low", 0},
    {"30 characters taken whole", crlfLines({"Parameters:", "#1:h:" + thirty, "#0:"}),
     "count 1\n[h][" + thirty + "] high", 0},
    {"31 characters: the rest of the line dropped", crlfLines({"Parameters:", "#1:h:" + thirty + "X", "#0:"}),
     "count 1\n[h][" + thirty + "] high", 0},
    {"colons in the text", crlfLines({"Parameters:", "#1:l:Time: mm:ss __:__", "#0:"}),
     "count 1\n[l][Time: mm:ss __:__] low", 0},
    {"a capital H counts as low", crlfLines({"Parameters:", "#1:H:Points", "#0:"}), "count 1\n[H][Points] low", 0},
    {"any other direction counts as low", crlfLines({"Parameters:", "#1:x:Points", "#0:"}),
     "count 1\n[x][Points] low", 0},
    {"no colon after the direction", crlfLines({"Parameters:", "#1:hPoints", "#0:"}), "count 1\n[h][Points] high", 0},
    {"blanks before the digit", crlfLines({"Parameters:", "#  1:h:Points", "# 0:"}), "count 1\n[h][Points] high", 0},
    {"missing end line after three",
     crlfLines({"Parameters:", "#1:h:a", "#2:h:b", "#3:h:c"}),
     "\n***Error in RULES.TIE: Unexpected criterion number: 3. 4 expected.", 1},
    {"an unexpected number", crlfLines({"Parameters:", "#1:h:a", "#3:h:c", "#0:"}),
     "\n***Error in RULES.TIE: Unexpected criterion number: 3. 2 expected.", 1},
    {"a first criterion numbered 2", crlfLines({"Parameters:", "#2:h:a", "#0:"}),
     "\n***Error in RULES.TIE: Unexpected criterion number: 2. 1 expected.", 1},
    {"second line without #", crlfLines({"Parameters:", "1:h:a", "#0:"}), "count 0", 0},
    {"second line with # but no digit", crlfLines({"Parameters:", "#x:h:a", "#0:"}), "count 0", 0},
    {"a blank before the #", crlfLines({"Parameters:", " #1:h:a", "#0:"}), "count 0", 0},
    {"only the parameters line", "Parameters: only\r\n", "count 0", 0},
    {"empty file", "", "count 0", 0},
    {"nine criteria and the end line",
     crlfLines({"P", "#1:h:1", "#2:h:2", "#3:h:3", "#4:h:4", "#5:h:5", "#6:h:6", "#7:h:7", "#8:h:8", "#9:h:9", "#0:"}),
     "count 9\n[h][1] high\n[h][2] high\n[h][3] high\n[h][4] high\n[h][5] high\n[h][6] high\n[h][7] high\n"
     "[h][8] high\n[h][9] high",
     0},
    {"nine criteria without the end line",
     crlfLines({"P", "#1:h:1", "#2:h:2", "#3:h:3", "#4:h:4", "#5:h:5", "#6:h:6", "#7:h:7", "#8:h:8", "#9:h:9"}),
     "\n***Error in RULES.TIE: Unexpected criterion number: 9. 10 expected.", 1},
    {"nonsense after the end line",
     crlfLines({"Parameters:", "#1:l:a", "#0:", "#2:h:b", "garbage"}) + std::string("\0\xff\x1b[2J", 6),
     "count 1\n[l][a] low", 0},
    {"line feeds only", "Parameters:\n#1:h:a\n#0:\n", "count 1\n[h][a] high", 0},
    {"character 26 ends the file", std::string("Parameters:\r\n#1:h:a\r\n\x1a#0:\r\n"),
     "\n***Error in RULES.TIE: Unexpected criterion number: 1. 2 expected.", 1},
    {"a 100,000-character parameters line", std::string(100000, 'p') + "\r\n#1:h:a\r\n#0:\r\n",
     "count 1\n[h][a] high", 0},
    {"a 100,000-character criterion line", "P\r\n#1:h:" + std::string(100000, 'c') + "\r\n#0:\r\n",
     "count 1\n[h][" + std::string(30, 'c') + "] high", 0},
};

// Each row gets a fresh folder, and the checks are EXPECTs tagged with the row's name, so one
// failing row does not hide the others. The last check holds the reader to leaving the file byte
// for byte as it was, also when the run ends in an error.
TEST(RulesReader, ReadsTheTableOrEndsWithItsMessage) {
    for (const ReaderCase& example : readerCases) {
        TempFolder folder;
        folder.write("RULES.TIE", example.file);
        script::Transcript run = readInChild(folder);
        EXPECT_EQ(run.status, example.status) << example.name;
        EXPECT_EQ(screenText(run.final), example.shown) << example.name;
        EXPECT_EQ(folder.read("RULES.TIE"), example.file) << example.name;
    }
}

TEST(RulesReader, ControlBytesInTheTextAreShownAsGlyphs) {
    TempFolder folder;
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows: \x07b would be read as one character.
    folder.write("RULES.TIE", crlfLines({"P", "#1:h:a\x1b[2J\x07" "b", "#0:"}));
    script::Transcript run = readInChild(folder);
    // Byte 7 is the bell when sent to a terminal; none may ring here, since it is part of the
    // text.
    EXPECT_EQ(run.bells, 0);
    EXPECT_EQ(screenText(run.final), "count 1\n[h][a\x1b[2J\x07" "b] high");
}

// The definition dialog as the operator goes through it, then the file it leaves read back.
std::vector<int> keysOf(const std::string& text) { return script::keysOf(text); }

// listCriteria runs after defineRules has returned, that is, after a save. A session that quits
// ends inside the dialog and never lists.
script::Transcript defineInChild(const TempFolder& folder, const std::vector<int>& keys) {
    return script::run(
        keys,
        [] {
            defineRules();
            listCriteria();
        },
        folder.options());
}

TEST(RulesWriter, WrittenCriteriaReadBack) {
    TempFolder folder;
    // The second text is 33 characters long, so ABC is lost at the limit of 30. The capital H is
    // taken by the dialog and written as h, unlike in the reader, where a capital H from the file
    // ranks low.
    std::string keys = "Time: mm:ss __:__\rl\r" + thirty + "ABC\rH" + "s" + "2" + "meeting 12\r";
    script::Transcript defined = defineInChild(folder, keysOf(keys));
    ASSERT_EQ(defined.status, 0) << screenText(defined.final);
    EXPECT_EQ(folder.read("RULES.TIE"),
              crlfLines({"Parameters: meeting 12", "#1:l:Time: mm:ss __:__", "#2:h:" + thirty, "#0:"}));
    // Reads the file just written in a second run, which proves that the colons within the first
    // text survive both ways.
    script::Transcript readBack = readInChild(folder);
    EXPECT_EQ(screenText(readBack.final), "count 2\n[l][Time: mm:ss __:__] low\n[h][" + thirty + "] high");
}

TEST(RulesWriter, DefiningAgainReplacesTheText) {
    TempFolder folder;
    // Enter at the menu leads to criterion 2, then the digit 1 goes back to criterion 1, whose new
    // text and direction replace the old ones while criterion 2 stays as it was.
    script::Transcript defined = defineInChild(folder, keysOf("first\rh\rsecond\rl1changed\rhs2\r"));
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: ", "#1:h:changed", "#2:l:second", "#0:"}));
}

TEST(RulesWriter, SavingNoneWritesOnlyTheParametersAndTheEndLine) {
    TempFolder folder;
    // One criterion is defined, but the count 0 saves none of it; the x before it is no digit and
    // is passed over.
    script::Transcript defined = defineInChild(folder, keysOf("a\rhsx0\r"));
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), "Parameters: \r\n#0:\r\n");
}

TEST(RulesWriter, OnlyCountsOfCriteriaAllDefinedAreTaken) {
    TempFolder folder;
    // Criteria 1 and 3 are defined, 2 is not: "3" and "2" are refused, "a" passed over, "1" taken.
    script::Transcript defined = defineInChild(folder, keysOf("one\rh3three\rls32a1\r"));
    ASSERT_EQ(defined.status, 0);
    // Each key is typed over the refused digit; the refusal goes once a count is taken.
    EXPECT_NE(screenText(defined.final).find("Seems that 3 criteria were defined.\nHow many shall be saved?\na1\n"),
              std::string::npos)
        << screenText(defined.final);
    // Criterion 3 was defined too, but a count of 1 saves criterion 1 alone.
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: ", "#1:h:one", "#0:"}));
}

struct RefusedCount {
    const char* name;
    std::string keys; // up to the refused count
    // The highest number defined, not how many there are: with criteria 1 and 3 given, the dialog
    // speaks of 3.
    int defined;
    // The words expected after the refused digit and one blank.
    std::string refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCount. Failures then print the case's name.
void PrintTo(const RefusedCount& example, std::ostream* out) { *out << example.name; }

// Carries no state of its own; it ties the test below to the rows given further down.
class RefusedCounts : public ::testing::TestWithParam<RefusedCount> {};

// The refusal stands beside the refused digit, the cursor on that digit, until a count is taken.
TEST_P(RefusedCounts, SayWhyOnTheTypingLineAndAskAgain) {
    const RefusedCount& example = GetParam();
    TempFolder folder;
    // The added 0 is an acceptable count in each case, and Enter leaves the parameters empty, so
    // the session can end normally.
    script::Transcript defined = defineInChild(folder, keysOf(example.keys + "0\r"));
    ASSERT_EQ(defined.status, 0);
    const std::string countPrompt = "How many shall be saved?";
    const platform::Screen* refused = nullptr;
    // Goes through the screens recorded while the program waited for a key and keeps the last one
    // with a refusal, which is the one standing when the 0 is typed.
    for (const platform::Screen& screen : defined.waits)
        if (testkit::rowWith(screen, "Only ") >= 0) refused = &screen;
    // Must be an ASSERT: the lines below dereference the pointer.
    ASSERT_NE(refused, nullptr) << screenText(defined.final);
    EXPECT_GE(testkit::rowWith(*refused, "Seems that " + std::to_string(example.defined) + " criteria were defined."), 0);
    int row = testkit::rowWith(*refused, countPrompt) + 1;
    // The last character of keys is the refused digit, so for "one\rhs9" the row must read "9 Only
    // 1 or 0 criteria can be saved: no more were defined".
    EXPECT_EQ(testkit::trimmedRow(*refused, row), example.keys.substr(example.keys.size() - 1) + " " + example.refusal);
    EXPECT_EQ(refused->cursorRow, row);
    EXPECT_EQ(refused->cursorCol, 0);
    EXPECT_EQ(defined.bells, 0);
    // Then 0 is taken: the line holds it alone.
    int finalRow = testkit::rowWith(defined.final, countPrompt) + 1;
    EXPECT_EQ(testkit::trimmedRow(defined.final, finalRow), "0");
    EXPECT_EQ(folder.read("RULES.TIE"), "Parameters: \r\n#0:\r\n");
}

// The count may go up to the criterion before the first gap. With 1, 2 and 4 defined, 3 is missing
// and 0 to 2 are allowed; with 1 and 3 defined, 1 or 0. The names become part of the test names,
// where GoogleTest takes letters, digits and underscores, hence no blanks in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCounts,
    ::testing::Values(
        RefusedCount{"threeDefinedTwoMissing", "one\rh3three\rls3", 3, "Only 1 or 0 criteria can be saved: 2 is missing"},
        RefusedCount{"threeDefinedTwoMissingTwoTyped", "one\rh3three\rls2", 3,
                     "Only 1 or 0 criteria can be saved: 2 is missing"},
        RefusedCount{"oneDefinedNineTyped", "one\rhs9", 1, "Only 1 or 0 criteria can be saved: no more were defined"},
        RefusedCount{"twoDefinedFourTyped", "one\rh\rtwo\rls4", 2,
                     "Only 0 to 2 criteria can be saved: no more were defined"},
        RefusedCount{"fourDefinedThreeMissing", "one\rh\rtwo\rl4four\rhs4", 4,
                     "Only 0 to 2 criteria can be saved: 3 is missing"}),
    [](const ::testing::TestParamInfo<RefusedCount>& test) { return std::string(test.param.name); });

TEST(RulesWriter, ParametersKeepTheirFirst135Characters) {
    TempFolder folder;
    // Five more than parametersLimit; the surplus is dropped and the save still succeeds.
    std::string parameters(140, 'p');
    script::Transcript defined = defineInChild(folder, keysOf("a\rhs1" + parameters + "\r"));
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: " + std::string(135, 'p'), "#1:h:a", "#0:"}));
}

TEST(RulesWriter, EnterAfterTheNinthCriterionRingsAndWaits) {
    TempFolder folder;
    std::string keys;
    // The ninth round leaves out the Enter that would ask for a next criterion. The one added
    // after the loop is therefore typed at the menu with no tenth slot to go to: it rings once,
    // and the s after it still saves.
    for (int n = 1; n <= 9; ++n) keys += std::to_string(n) + "\rh" + (n < 9 ? "\r" : "");
    keys += "\rs9\r";
    script::Transcript defined = defineInChild(folder, keysOf(keys));
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(defined.bells, 1);
    EXPECT_EQ(folder.read("RULES.TIE"),
              crlfLines({"Parameters: ", "#1:h:1", "#2:h:2", "#3:h:3", "#4:h:4", "#5:h:5", "#6:h:6", "#7:h:7",
                         "#8:h:8", "#9:h:9", "#0:"}));
}

TEST(RulesWriter, LineEditingWithBackspaceAndEsc) {
    TempFolder folder;
    // Esc discards "wrong", two backspaces cut "Tiem" to "Ti", and the left arrow changes nothing,
    // so "me" makes it "Time".
    std::vector<int> keys = keysOf("wrong") + std::vector<int>{keys::escape} + keysOf("Tiem") +
                            std::vector<int>{keys::backspace, keys::backspace, keys::left} + keysOf("me\rhs1\r");
    script::Transcript defined = defineInChild(folder, keys);
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: ", "#1:h:Time", "#0:"}));
}

// A character the PC lacks, typed into the criterion's text or as the direction's key, rings the
// bell and leaves no trace in the file.
TEST(RulesWriter, ACharacterThePcLacksRingsAndIsNotTaken) {
    TempFolder folder;
    std::vector<int> keys = keysOf("8") + std::vector<int>{keys::lacking} + keysOf("57\r") +
                            std::vector<int>{keys::lacking} + keysOf("hs1\r");
    script::Transcript defined = defineInChild(folder, keys);
    ASSERT_EQ(defined.status, 0);
    // One bell for the key in the middle of the text, one for the key in place of a direction.
    // Both questions stay open, so the 57 and the h that follow are still taken.
    EXPECT_EQ(defined.bells, 2);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: ", "#1:h:857", "#0:"}));
}

TEST(RulesWriter, BackspaceAcrossAWrappedRow) {
    TempFolder folder;
    // The parameters prompt leaves the cursor at column 0: 85 characters wrap after column 79.
    std::vector<int> keys = keysOf("a\rhs1" + std::string(80, 'x') + "yyyyy");
    // Six backspaces take away the five y on the lower row and one x on the upper: 85 - 6 = 79
    // characters remain.
    for (int i = 0; i < 6; ++i) keys.push_back(keys::backspace);
    keys = keys + keysOf("Z\r");
    script::Transcript defined = defineInChild(folder, keys);
    ASSERT_EQ(defined.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: " + std::string(79, 'x') + "Z", "#1:h:a", "#0:"}));
    // The wait before the "Z": the typed line ends at column 78 of the upper row, the lower row is empty.
    const platform::Screen& beforeZ = defined.waits[defined.waits.size() - 2];
    // The last wait was for Enter, so the one before it was for the Z. The 79 x fill columns 0 to
    // 78, which puts the cursor in column 79, the last of the row.
    EXPECT_EQ(beforeZ.cursorCol, 79);
    EXPECT_EQ(testkit::trimmedRow(beforeZ, beforeZ.cursorRow), std::string(79, 'x'));
    EXPECT_EQ(testkit::trimmedRow(beforeZ, beforeZ.cursorRow + 1), "");
}

TEST(RulesWriter, QuitNeedsYes) {
    TempFolder folder;
    // The first q is answered n and the second y.
    script::Transcript quit = defineInChild(folder, keysOf("a\rhqnqy"));
    EXPECT_EQ(quit.status, platform::exitNormal);
    // The y itself must end the run; a session that merely used up its keys would not prove that.
    EXPECT_FALSE(quit.ranOutOfKeys);
    // Quitting leaves neither RULES.TIE nor a half-written file under another name.
    EXPECT_TRUE(folder.names().empty());
    std::string shown = screenText(quit.final);
    // "n" goes back to the menu, written again.
    auto menus = [&] {
        int count = 0;
        for (std::size_t at = shown.find("Select next criterion:"); at != std::string::npos;
             at = shown.find("Select next criterion:", at + 1))
            ++count;
        return count;
    };
    // Once after the direction key and once more after the n.
    EXPECT_EQ(menus(), 2);
    // The answer is echoed behind the question, and nothing is shown after it: the last six
    // characters are "(y/n)" and the y.
    EXPECT_EQ(shown.substr(shown.size() - 6), "(y/n)y");
}

} // namespace
