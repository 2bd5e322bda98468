/*
 * Runs the program on scripted key presses and judges the data-entry screen by what it leaves
 * behind: text, colours, cursor places and whether it was still asking for a key. Seven typed
 * values become one key list, a test kit runs it for a single pass or for the whole program, and
 * the transcript it returns is compared with expected screens. Two tables drive the parameterised
 * tests, one for which message a set of values brings and one for which texts Up recalls after a
 * refusal. The remaining tests fix the layout, the overlap of labels with long values, the
 * repeated prompt and the menu each diameter leads to.
 */
#include "vorlanx/dataentry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "vorlanx/testkit.h"

using namespace vorlanx;

namespace {

using testkit::textAt;

using Entries = std::array<std::string_view, 7>; // cartridge, weight, diameter, velocity, sight, zero, target

// Joins the keys of the seven entries in the order the screen asks for them. An empty entry still
// adds its closing key, so a field can be left blank without shifting the later values into the
// wrong prompts.
std::vector<int> keysFor(const Entries& entries) {
    std::vector<int> keys;
    for (std::string_view entry : entries) keys = keys + testkit::typed(entry);
    return keys;
}

// The message texts are written out again here because the table of checks is local to
// dataentry.cpp. A change of wording there has to be made here too.
constexpr std::string_view below = "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES BELOW 1400 fps.";
constexpr std::string_view over = "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES OVER 4000 fps.";
constexpr std::string_view decimal = "WHERE IS THE DECIMAL POINT? BULLET DIAMETER MUST BE LESS THAN ONE.";
// The trailing blank belongs to the text, and so do the leading blanks of the second line: both
// are compared as part of the row.
constexpr std::string_view blank1 = "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH BLANK VALUES IN ";
constexpr std::string_view blank2 = "                  CRITICAL FORMULA AREAS.";
constexpr std::string_view negative = "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH NEGATIVE VALUES.";
constexpr std::string_view unsupported1 = "SORRY, YOUR BULLET SELECTION IS NOT SUPPORTED IN THE BASIC";
constexpr std::string_view unsupported2 = "VERSION OF THIS PROGRAM.    TO OBTAIN A CUSTOMIZED VERSION,";
constexpr std::string_view unsupported3 = "PLEASE READ THE INSTRUCTION SECTION ON CUSTOMIZED PROGRAMS.";

struct CheckCase {
    const char* name;
    Entries entries;
    std::vector<std::string_view> message; // rows 10 on; empty when the values go on to a menu
    // Foreground of the message. The checks on the values answer in 2, the default; a diameter
    // without a catalogue group is refused later, by selectDiameterGroup, and its cases pass 4.
    int colour = 2;
};

class ShotChecks : public testing::TestWithParam<CheckCase> {};

// The key list ends with the last entry, so running out of keys tells the two outcomes apart: a
// pass that goes on asks for a further key, while a refused pass ends without one.
TEST_P(ShotChecks, RefuseWithTheFirstFailingMessageOrGoOn) {
    const CheckCase& c = GetParam();
    auto transcript = testkit::runPass(keysFor(c.entries));
    const auto& screen = transcript.final;
    if (c.message.empty()) {
        // Passed every check and found its group: the menu or fallback prompt waits for a key.
        EXPECT_TRUE(transcript.ranOutOfKeys);
        EXPECT_EQ(testkit::shownRow(screen, 10), "");
        // Either prompt proves that the pass went on. Which of the two appears depends on the
        // load, and that is left to the dispatch test below.
        EXPECT_TRUE(textAt(screen, 6, 1, 80).find("SELECT BULLET TYPE") != std::string::npos ||
                    textAt(screen, 6, 1, 9) == " BALISTIC");
        return;
    }
    // Stops the case here, since the rows below only mean something on the screen of a refused
    // pass.
    ASSERT_FALSE(transcript.ranOutOfKeys);
    int row = 10;
    for (std::string_view line : c.message) {
        // Nine blanks before the text and one after it pin the message to column 10 and show that
        // nothing longer was printed.
        EXPECT_EQ(textAt(screen, row, 1, 9), std::string(9, ' '));
        EXPECT_EQ(textAt(screen, row, 10, line.size()), line) << "row " << row;
        EXPECT_EQ(textAt(screen, row, 10 + static_cast<int>(line.size()), 1), " ");
        // The colour is tested on a visible letter. For the second blank-values line this skips
        // the indent and lands on the C of CRITICAL.
        const int firstLetter = 10 + static_cast<int>(line.find_first_not_of(' '));
        EXPECT_TRUE(testkit::colourAt(screen, row, firstLetter, c.colour, 7)) << "row " << row;
        ++row;
    }
    // The loop has left row just below the message: 11 after one line, 13 after three. By then the
    // normal colours must be back.
    EXPECT_EQ(testkit::shownRow(screen, row), "@");
    EXPECT_TRUE(testkit::colourAt(screen, row, 1, 0, 7));
    // Nothing of the entries was cleared.
    EXPECT_EQ(textAt(screen, 1, 30, 9), "CARTRIDGE");
    EXPECT_EQ(textAt(screen, 4, 67, 5), "Yards");
    // Row 6 is where the menu would stand, so an empty row shows that the refused pass never
    // reached it.
    EXPECT_EQ(testkit::shownRow(screen, 6), "");
}

const std::vector<std::string_view> blankValues = {blank1, blank2};
const std::vector<std::string_view> notSupported = {unsupported1, unsupported2, unsupported3};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Limits come in pairs: 1400 and 4000 go on because the comparisons are strict, while 1399.9 and
// 4000.1 are refused. Cases with two bad values fix the order of the checks: 224 with 1000 ft/s
// brings the velocity message, not the decimal-point one. A diameter of -.308 passes every check,
// since the negative test leaves diameters out, and is refused only by the group lookup, hence
// colour 4. Case names become test names, so they must be unique and use only letters, digits and
// underscores, as in velocity1399_9.
INSTANTIATE_TEST_SUITE_P(
    Checks, ShotChecks,
    testing::Values(
        CheckCase{"velocity1400", {"x", "150", ".308", "1400", "1.5", "200", "300"}, {}},
        CheckCase{"velocity4000", {"x", "150", ".308", "4000", "1.5", "200", "300"}, {}},
        CheckCase{"velocity1399_9", {"x", "150", ".308", "1399.9", "1.5", "200", "300"}, {below}},
        CheckCase{"velocity4000_1", {"x", "150", ".308", "4000.1", "1.5", "200", "300"}, {over}},
        CheckCase{"velocityEmpty", {"x", "150", ".308", "", "1.5", "200", "300"}, blankValues},
        CheckCase{"velocityZero", {"x", "150", ".308", "0", "1.5", "200", "300"}, blankValues},
        CheckCase{"diameter1", {"x", "150", "1", "2900", "1.5", "200", "300"}, {decimal}},
        CheckCase{"diameter224", {"x", "150", "224", "2900", "1.5", "200", "300"}, {decimal}},
        CheckCase{"diameter0_999", {"x", "150", ".999", "2900", "1.5", "200", "300"}, notSupported, 4},
        CheckCase{"slowAndWide", {"x", "150", "224", "1000", "1.5", "200", "300"}, {below}},
        CheckCase{"fastAndNoWeight", {"x", "", ".308", "5000", "1.5", "200", "300"}, {over}},
        CheckCase{"wideAndNoZero", {"x", "150", "1.5", "2900", "1.5", "", "300"}, {decimal}},
        CheckCase{"weightEmpty", {"x", "", ".308", "2900", "1.5", "200", "300"}, blankValues},
        CheckCase{"diameterEmpty", {"x", "150", "", "2900", "1.5", "200", "300"}, blankValues},
        CheckCase{"zeroEmpty", {"x", "150", ".308", "2900", "1.5", "", "300"}, blankValues},
        CheckCase{"targetEmpty", {"x", "150", ".308", "2900", "1.5", "200", ""}, blankValues},
        CheckCase{"sightAndNameEmpty", {"", "150", ".308", "2900", "", "200", "300"}, {}},
        CheckCase{"weightNegative", {"x", "-150", ".308", "2900", "1.5", "200", "300"}, {negative}},
        CheckCase{"velocityNegative", {"x", "150", ".308", "-2900", "1.5", "200", "300"}, {negative}},
        CheckCase{"zeroNegative", {"x", "150", ".308", "2900", "1.5", "-200", "300"}, {negative}},
        CheckCase{"targetNegative", {"x", "150", ".308", "2900", "1.5", "200", "-300"}, {negative}},
        CheckCase{"sightNegative", {"x", "150", ".308", "2900", "-1.5", "200", "300"}, {}},
        CheckCase{"diameterNegative", {"x", "150", "-.308", "2900", "1.5", "200", "300"}, notSupported, 4},
        // blanks are found before negatives
        CheckCase{"negativeAndEmpty", {"x", "-150", ".308", "2900", "1.5", "", "300"}, blankValues},
        // the diameter dispatch: the typed decimal's nearest single is all that counts
        CheckCase{"diameterPoint224", {"x", "40", ".224", "2900", "1.5", "200", "300"}, {}},
        CheckCase{"diameterZeroPoint224", {"x", "40", "0.224", "2900", "1.5", "200", "300"}, {}},
        CheckCase{"diameterPoint2240", {"x", "40", ".2240", "2900", "1.5", "200", "300"}, {}},
        CheckCase{"diameterPoint22", {"x", "40", ".22", "2900", "1.5", "200", "300"}, notSupported, 4},
        CheckCase{"diameter0_2241", {"x", "40", "0.2241", "2900", "1.5", "200", "300"}, notSupported, 4},
        CheckCase{"diameterPoint243", {"x", "85", ".243", "2900", "1.5", "200", "300"}, {}},
        CheckCase{"diameterPoint284", {"x", "140", ".284", "2900", "1.5", "200", "300"}, {}}),
    [](const testing::TestParamInfo<CheckCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Each group found leads to its own menu for the same typed weight.
TEST(DiameterDispatch, EachDiameterReachesItsOwnGroup) {
    struct Case {
        std::string_view diameter;
        std::string_view menu;
    };
    const Case cases[] = {{".224", "SELECT BULLET TYPE  1) HP  2) SP  3) HPBT"},
                          {".243", "SELECT BULLET TYPE  1) Spitzer  2) SBT  3) SP"},
                          {".308", "SELECT BULLET TYPE  1) Plinker  2) Other"}};
    // Only the diameter changes between runs, so a different menu can come only from the group
    // found. The comparison covers the listed text and ignores whatever follows it on the row.
    for (const Case& c : cases) {
        auto transcript = testkit::runPass(keysFor({"x", "100", c.diameter, "2900", "1.5", "200", "300"}));
        EXPECT_EQ(textAt(transcript.final, 6, 5, c.menu.size()), c.menu);
    }
    // At this weight .284 leads to the fallback prompt instead of a type menu, and that prompt
    // starts further left, so it is tested apart from the table.
    auto transcript = testkit::runPass(keysFor({"x", "100", ".284", "2900", "1.5", "200", "300"}));
    EXPECT_EQ(textAt(transcript.final, 6, 1, 9), " BALISTIC");
}

TEST(DataEntryScreen, PromptsLabelsAndTypingPlaces) {
    const Entries entries = {"30-06", "150", ".308", "2900", "1.5", "200", "300"};
    auto transcript = testkit::runPass(keysFor(entries));
    const auto& screen = transcript.final;
    // The row is compared over its full width: 29 blanks, 16 characters of prompt and value, 35
    // blanks make 80.
    EXPECT_EQ(testkit::rowAt(screen, 1), std::string(29, ' ') + "CARTRIDGE  30-06" + std::string(35, ' '));
    EXPECT_EQ(textAt(screen, 2, 1, 72),
              "         BULLET WEIGHT    150 Gr            BULLET DIAMETER  .308 Inches");
    EXPECT_EQ(textAt(screen, 3, 1, 72),
              "         MUZZLE VELOCITY 2900 Feet/Sec      HEIGHT of SIGHT  1.5  Inches");
    EXPECT_EQ(textAt(screen, 4, 1, 71),
              "         ZERO RANGE      200  Yards         TARGET RANGE     300  Yards");
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_TRUE(testkit::colourAt(screen, row, column, 0, 7)) << row << "," << column;
    // No entry writes to the last cell, so it speaks for the rest of the cleared screen.
    EXPECT_TRUE(testkit::colourAt(screen, 24, 80, 0, 7));

    // The cursor at the first key of each entry, then after the last label.
    const std::pair<int, int> typingAt[] = {{1, 41}, {2, 27}, {2, 62}, {3, 26}, {3, 62}, {4, 26}, {4, 62}};
    // Index of the wait for an entry's first key. Each entry uses one wait per character and one
    // for Enter: 30-06 takes 0 to 5, the weight starts at 6 and the diameter at 10. After the loop
    // it stands at 32, the first wait beyond the entries.
    std::size_t wait = 0;
    for (std::size_t field = 0; field < entries.size(); ++field) {
        ASSERT_LT(wait, transcript.waits.size());
        EXPECT_EQ(testkit::cursorOf(transcript.waits[wait]), typingAt[field]) << "field " << field;
        wait += entries[field].size() + 1;
    }
    EXPECT_EQ(testkit::rowAt(transcript.waits[wait], 5), std::string(80, ' '));
}

// A value longer than the room before its label is partly covered by the label.
TEST(DataEntryScreen, LabelsStandOverLongValues) {
    auto transcript = testkit::runPass(keysFor({"x", "123456", ".308", "2900.125", "1.5", "200", "300"}));
    // The weight is typed from column 27 and its label stands at 31, so four digits stay visible.
    // The velocity starts at 26 and keeps five characters, 2900 and the point.
    EXPECT_EQ(textAt(transcript.final, 2, 10, 23), "BULLET WEIGHT    1234Gr");
    EXPECT_EQ(textAt(transcript.final, 3, 10, 29), "MUZZLE VELOCITY 2900.Feet/Sec");
}

// "55 gr" is refused by the entry itself: the prompt comes again at column 1 three rows down, the
// label still goes to its own place and the later prompts to theirs.
TEST(DataEntryScreen, RefusedEntryIsAskedAgainBelowWithoutARedraw) {
    // Eight lines for seven entries, because the refused text uses up one; the fixed-size Entries
    // could not hold them.
    auto keys = testkit::typedLines({"x", "55 gr", "55", ".224", "2900", "1.5", "200", "300"});
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    EXPECT_EQ(textAt(screen, 5, 1, 20), "BULLET WEIGHT    55 ");
    // The refused text stays on the screen: its r stood in column 31, where the label Gr now
    // begins.
    EXPECT_EQ(textAt(screen, 2, 10, 23), "BULLET WEIGHT    55 gGr");
    EXPECT_EQ(textAt(screen, 2, 45, 28), "BULLET DIAMETER  .224 Inches");
    // The zero-range prompt is written over this row from column 10 on, so only the first nine
    // characters of the notice are left.
    EXPECT_EQ(textAt(screen, 4, 1, 9), "Redo from");
    EXPECT_EQ(textAt(screen, 4, 10, 16), "ZERO RANGE      ");
    // 55 grains at .224 inch: the two-row menu, so the weight was taken as 55.
    EXPECT_EQ(textAt(screen, 7, 25, 6), "6) SBT");
}

// Up brings back each entry's last accepted value. Pass 1 takes a load; pass 2 changes some values and
// the checks refuse the pass; pass 3 is Up and Enter at every entry. A value the checks refused never
// takes its entry's place (after 1000 ft/s was refused, Up brings back 2950), and every value of the
// refused pass that no check refused does (the cartridge and weight of pass 2).
struct RecallCase {
    const char* name;
    Entries refusedPass;
    Entries recalled; // what pass 3 brings back
};

void PrintTo(const RecallCase& c, std::ostream* out) { *out << c.name; }

class RecallAfterARefusal : public testing::TestWithParam<RecallCase> {};

TEST_P(RecallAfterARefusal, BringsBackTheLastAcceptedValue) {
    const RecallCase& c = GetParam();
    // Pass 1 gives every entry an accepted value. The kept texts live as long as the process, so
    // this also replaces anything an earlier test left in them.
    const Entries accepted = {"30-06", "150", ".308", "2950", "1.5", "200", "300"};
    // The short answers between the passes belong to prompts outside the entry screen. If those
    // prompts change in number or order, the keys after them reach the wrong entries. The refused
    // pass needs only Y, as it ends before any menu.
    const std::vector<int> twoPasses = testkit::typed("N") + keysFor(accepted) + testkit::typedLines({"8", ".4", "N", "Y"}) +
                                       keysFor(c.refusedPass) + testkit::typed("Y");
    std::vector<int> upEnter;
    for (int entry = 0; entry < 7; ++entry) upEnter = upEnter + std::vector<int>{keys::up, keys::enter};
    // Both end at the type menu of pass 3, waiting for its key.
    auto recalled = testkit::runProgram(twoPasses + upEnter);
    // The second run types the expected values out in full. Equal screens then show that Up
    // restored the exact text, not merely an equal number.
    auto typedOut = testkit::runProgram(twoPasses + keysFor(c.recalled));
    ASSERT_TRUE(recalled.ranOutOfKeys);
    ASSERT_TRUE(typedOut.ranOutOfKeys);
    for (int row = 1; row <= 7; ++row)
        EXPECT_EQ(testkit::rowAt(recalled.final, row), testkit::rowAt(typedOut.final, row)) << "row " << row;
    EXPECT_EQ(recalled.bells, 0);
}

// Each case refuses one or two values and expects pass 1's text there, with pass 2's text
// everywhere else. The diameter .25 passes all the checks and is held back only because no group
// matches it. With -150 and a blank zero range, only the blank message is shown, yet both entries
// return to 150 and 200. A sight height of -0.5 is recalled as typed, since no check covers that
// entry.
INSTANTIATE_TEST_SUITE_P(
    Checks, RecallAfterARefusal,
    testing::Values(
        RecallCase{"velocityBelow",
                   {"270 Win", "130", ".308", "1000", "1.5", "200", "300"},
                   {"270 Win", "130", ".308", "2950", "1.5", "200", "300"}},
        RecallCase{"velocityOver",
                   {"30-06", "150", ".308", "5000", "2", "200", "300"},
                   {"30-06", "150", ".308", "2950", "2", "200", "300"}},
        RecallCase{"diameterWithoutItsPoint",
                   {"30-06", "150", "308", "3100", "1.5", "200", "300"},
                   {"30-06", "150", ".308", "3100", "1.5", "200", "300"}},
        RecallCase{"diameterNotInTheCatalogue",
                   {"30-06", "150", ".25", "3100", "1.5", "200", "300"},
                   {"30-06", "150", ".308", "3100", "1.5", "200", "300"}},
        RecallCase{"zeroRangeOfZero",
                   {"30-06", "150", ".308", "3100", "1.5", "0", "250"},
                   {"30-06", "150", ".308", "3100", "1.5", "200", "250"}},
        RecallCase{"negativeTarget",
                   {"30-06", "165", ".308", "2800", "-0.5", "100", "-300"},
                   {"30-06", "165", ".308", "2800", "-0.5", "100", "300"}},
        // Only the first failing check speaks, but every refused value is left out.
        RecallCase{"slowAndWide",
                   {"30-06", "150", "3.08", "1000", "1.5", "200", "300"},
                   {"30-06", "150", ".308", "2950", "1.5", "200", "300"}},
        RecallCase{"negativeWeightAndBlankZero",
                   {"30-06", "-150", ".308", "3000", "1.5", "", "300"},
                   {"30-06", "150", ".308", "3000", "1.5", "200", "300"}}),
    [](const testing::TestParamInfo<RecallCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
