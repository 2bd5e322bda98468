/*
 * Checks the trajectory chart at two levels: what stands on the screen, cell by cell, and whether
 * chartFiguresFit accepts a set of results. The screen tests type a whole pass through the test
 * kit and read the final screen, so entry, calculation and drawing are covered together. The room
 * tests skip the keyboard: they fill the global shot, run computeTrajectory and then ask
 * chartFiguresFit, an order they must keep because the fit reads those results. The last suite
 * answers the insert question and checks where the pass goes next. Rows and columns count from 1,
 * as on the screen.
 */
#include "vorlanx/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vorlanx/catalogue.h"
#include "vorlanx/catalogue_testing.h"
#include "vorlanx/model.h"
#include "vorlanx/shotrecord.h"
#include "vorlanx/testkit.h"
#include "vorlanx/testnames.h"

using namespace vorlanx;

namespace {

using testkit::colourAt;
using testkit::textAt;

// Rows 8 to 23 of the worked example (.308 inch, 150 grains, "Other", coefficient .4, target 300).
const std::vector<std::string> dropFigure = {
    R"(       Firing      Maximum Path      Zero Range       Target Distance)",
    R"(        Line       at 100 Yards   set at 200 Yards     at 300 Yards)",
    R"(         ┌───────────────────────────────────────────────────────────────┐)",
    R"(         │                                                               │)",
    R"( Maximum │            +1.9                                               │)",
    R"(  Hight →├──────────── ☼ ────────────────────────────────────────────────┤)",
    R"(         │           Inches                                              │)",
    R"( Line of │                                                               │)",
    R"(  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤)",
    R"(         │                                                               │)",
    R"(         │                                               -  7.4          │)",
    R"(   Drop →├──────────────────────────────────────────────── ☼ ────────────┤)",
    R"(         │                                               Inches          │)",
    R"(         │ Velocity at 200 yards is 2454 fps and 2245 fps at 300 yards   │)",
    R"(         └───────────────────────────────────────────────────────────────┘)",
    R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
};

// The same bullet with the target at 80 yards, before mid-range.
const std::vector<std::string> riseFigure = {
    R"(       Firing    Target Distance     Maximum Path          Zero Range)",
    R"(        Line       at 80 Yards       at 100 Yards       set at 200 Yards)",
    R"(         ┌───────────────────────────────────────────────────────────────┐)",
    R"(         │                                                               │)",
    R"( Maximum │                              +1.9                             │)",
    R"(  Hight →├────────────────────────────── ☼ ──────────────────────────────┤)",
    R"(         │                             Inches                            │)",
    R"(         │             +1.4                                              │)",
    R"(   Rise →├───────────── ☼ ───────────────────────────────────────────────┤)",
    R"(         │            Inches                                             │)",
    R"( Line of │                                                               │)",
    R"(  sight →├─────────────────────────────────────────────────── ☼ ─────────┤)",
    R"(         │                                                               │)",
    R"(         │ Velocity at 200 yards is 2454 fps and 2717 fps at 80 yards    │)",
    R"(         └───────────────────────────────────────────────────────────────┘)",
    R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
};

void expectFigure(const platform::Screen& screen, const std::vector<std::string>& figure) {
    // The figure's length sets how many rows are checked, and EXPECT lets the loop go on after a
    // mismatch, so one run reports each differing row.
    for (std::size_t line = 0; line < figure.size(); ++line)
        EXPECT_EQ(testkit::shownRow(screen, 8 + static_cast<int>(line)), figure[line]) << "row " << 8 + line;
}

// A pass on the catalogue's .308 inch, 150 grains, whose "Other" leads to the typed coefficient.
platform::Screen chartFor(std::string_view zero, std::string_view target, std::string_view coefficient = ".4",
                          std::string_view sight = "1.5", std::string_view velocity = "2900") {
    // The order is that of the program's questions, not of the parameters: velocity, sight, zero
    // and target, then "8" for "Other", which brings up the question for the coefficient. A change
    // to the order of the questions has to be followed here.
    auto keys = testkit::typedLines({"30-06", "150", ".308", velocity, sight, zero, target, "8", coefficient});
    auto transcript = testkit::runPass(keys);
    // The keys stop short of the insert question, so a pass that got as far as the chart is left
    // waiting for input. Running out of keys is therefore the expected end. It has to be an
    // EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(transcript.ranOutOfKeys);
    return transcript.final;
}

// The target at 300 lies beyond the zero at 200, which gives the drop layout. The mid-range
// heading comes from floor(200 / 2), hence "at 100 Yards".
TEST(ChartFigures, DropLayoutOfTheWorkedExample) {
    const auto screen = chartFor("200", "300");
    expectFigure(screen, dropFigure);
    // The entries and the prompt with its answer stay above the chart.
    EXPECT_EQ(textAt(screen, 1, 30, 16), "CARTRIDGE  30-06");
    EXPECT_EQ(textAt(screen, 6, 1, 75),
              " BALISTIC COEFFICIENT OF YOUR BULLET IS NOT IN PROGRAM - PLEASE FURNISH >.4");
    // The question's 54 characters start at column 10 and end at 63; the question mark stands at
    // 64 and a blank at 65, so the reply is typed from column 66.
    EXPECT_EQ(testkit::cursorOf(screen), std::make_pair(23, 66));
}

// With a zero at 200 the half is 100, which is more than 80, so the target column is drawn to the
// left of the maximum height.
TEST(ChartFigures, RiseLayoutWithTheTargetBeforeMidRange) { expectFigure(chartFor("200", "80"), riseFigure); }

// One expected cell. There is no background field because expectColours demands background 7
// throughout.
struct ColourCell {
    int row;
    int column;
    int foreground;
};

void expectColours(const platform::Screen& screen, std::initializer_list<ColourCell> cells) {
    // colourAt yields only true or false, so the message adds the cell's position and its actual
    // attribute; without them a failure in a long list could not be traced to its cell.
    for (const ColourCell& cell : cells)
        EXPECT_TRUE(colourAt(screen, cell.row, cell.column, cell.foreground, 7))
            << cell.row << "," << cell.column << " attr " << int(testkit::cellAt(screen, cell.row, cell.column).attr);
}

constexpr int black = 0, blue = 1, red = 4, yellow = 14;

// The cells are mostly the first and last of a coloured run and the neighbour just outside it. "at
// 300 Yards" has 12 characters from column 56, so 67 is red and 68 is not; the velocity line has
// 59 from column 12, so 70 is red and 71 is not. A reading's leading blank, as at row 12, column
// 22, belongs to its mask and is blue as well.
TEST(ChartColours, DropLayoutKeyCells) {
    expectColours(chartFor("200", "300"),
                  {
                      {8, 8, red}, {8, 20, red}, {8, 69, red},    // headings
                      {9, 20, red}, {9, 24, red}, {9, 67, red}, {9, 68, black},   // "at", its number and "Yards"
                      {12, 2, red}, {13, 3, red}, {13, 9, red},   // labels and their arrow
                      {15, 2, red}, {16, 9, red}, {19, 4, red}, {19, 9, red},
                      {10, 10, black}, {10, 40, black}, {10, 74, black}, {22, 10, black}, {22, 74, black},
                      {11, 10, black}, {11, 40, black}, {20, 74, black},
                      {13, 10, black}, {13, 22, black}, {13, 26, black}, {13, 74, black},
                      {13, 23, yellow}, {13, 24, yellow}, {13, 25, yellow},
                      {16, 42, yellow}, {16, 43, yellow}, {16, 44, yellow}, {16, 41, black}, {16, 45, black},
                      {19, 59, yellow}, {19, 60, yellow}, {19, 61, yellow},
                      {12, 22, blue}, {12, 23, blue}, {12, 26, blue}, {14, 22, blue}, {14, 27, blue},
                      {18, 58, blue}, {18, 61, blue}, {18, 63, blue}, {20, 58, blue}, {20, 63, blue},
                      {12, 27, black}, {18, 64, black},           // the box inside right after a value
                      {21, 12, red}, {21, 70, red}, {21, 71, black}, {21, 74, black},
                      {23, 10, black}, {23, 15, black}, {23, 65, black},
                  });
}

// The marker groups start at 41, 24 and 62 on rows 13, 16 and 19. Each is three cells wide because
// the blanks beside the marker share its colours, and the rule resumes in black on both sides. The
// rise reading fills columns 23 to 27, which leaves 28 black.
TEST(ChartColours, RiseLayoutKeyCells) {
    expectColours(chartFor("200", "80"),
                  {
                      {8, 18, red}, {8, 38, red}, {8, 60, red}, {9, 57, red},
                      {16, 4, red}, {16, 9, red}, {18, 2, red}, {19, 3, red}, {19, 9, red},
                      {13, 41, yellow}, {13, 42, yellow}, {13, 43, yellow}, {13, 40, black}, {13, 44, black},
                      {16, 24, yellow}, {16, 25, yellow}, {16, 26, yellow}, {16, 23, black}, {16, 27, black},
                      {19, 62, yellow}, {19, 63, yellow}, {19, 64, yellow}, {19, 61, black}, {19, 65, black},
                      {12, 40, blue}, {12, 44, blue}, {14, 40, blue}, {15, 23, blue}, {15, 27, blue},
                      {17, 23, blue}, {17, 28, blue}, {15, 28, black},
                  });
}

// Here 200 / 2 is not more than 150, so the maximum height takes the left column and the target
// the middle one, the reverse of the figure for 80 yards.
TEST(ChartLayouts, RiseAtOrPastMidRangeSwapsTheColumns) {
    const auto screen = chartFor("200", "150");
    EXPECT_EQ(textAt(screen, 8, 20, 12), "Maximum Path");
    EXPECT_EQ(textAt(screen, 9, 20, 12), "at 100 Yards");
    EXPECT_EQ(textAt(screen, 8, 38, 15), "Target Distance");
    EXPECT_EQ(textAt(screen, 9, 39, 12), "at 150 Yards");
    EXPECT_EQ(textAt(screen, 8, 60, 10), "Zero Range");
    EXPECT_EQ(textAt(screen, 9, 57, 16), "set at 200 Yards");
    EXPECT_EQ(textAt(screen, 12, 23, 5), " +1.9");
    // \x0f is code 15, the marker, and \x1a further down is code 26, the arrow. Both are compared
    // as the screen's own codes, not as the drawn signs used in the figures.
    EXPECT_EQ(textAt(screen, 13, 24, 3), " \x0f ");
    EXPECT_EQ(textAt(screen, 14, 23, 6), "Inches");
    EXPECT_EQ(textAt(screen, 15, 42, 5), " +1.5");
    EXPECT_EQ(textAt(screen, 16, 43, 3), " \x0f ");
    EXPECT_EQ(textAt(screen, 17, 42, 6), "Inches");
    EXPECT_EQ(textAt(screen, 19, 62, 3), " \x0f ");
    EXPECT_EQ(textAt(screen, 16, 4, 6), "Rise \x1a");
    EXPECT_EQ(textAt(screen, 19, 3, 7), "sight \x1a");
    // Only one marker on each path line.
    for (int row : {13, 16, 19}) {
        // The checks above prove that a marker stands in the right column; counting over the whole
        // row also rules out a second one left in another layout's column.
        const std::string line = testkit::rowAt(screen, row);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\x0f'), 1) << row;
    }
}

// The tie: 100 > 100 is false, so a target exactly at mid-range gets the arrangement with the
// maximum height on the left. Both readings then describe the same point of the path and must show
// the same number.
TEST(ChartLayouts, TargetAtHalfTheZeroShowsTheMaximumHeightTwice) {
    const auto screen = chartFor("200", "100");
    EXPECT_EQ(textAt(screen, 8, 20, 12), "Maximum Path");
    EXPECT_EQ(textAt(screen, 12, 23, 5), " +1.9");
    EXPECT_EQ(textAt(screen, 15, 42, 5), " +1.9");
}

// The half of 225 is 112.5 for the arrangement but 112 on the heading.
TEST(ChartLayouts, OddZeroRangeRoundsItsHeadingDown) {
    // The unrounded 112.5 is more than 112, so the target column comes first, although both
    // headings read 112 once the half is rounded down. Choosing the arrangement by the rounded
    // half would turn it round.
    const auto before = chartFor("225", "112");
    EXPECT_EQ(textAt(before, 8, 18, 15), "Target Distance");
    EXPECT_EQ(textAt(before, 9, 20, 12), "at 112 Yards");
    EXPECT_EQ(textAt(before, 9, 38, 12), "at 112 Yards");
    EXPECT_EQ(textAt(before, 9, 57, 16), "set at 225 Yards");
    EXPECT_EQ(textAt(before, 21, 12, 25), "Velocity at 225 yards is ");

    // Now 112.5 > 112.5 is false and the other arrangement applies. Only the half and the zero are
    // rounded down on the headings; the target's heading keeps its decimals.
    const auto half = chartFor("225", "112.5");
    EXPECT_EQ(textAt(half, 8, 20, 12), "Maximum Path");
    EXPECT_EQ(textAt(half, 9, 20, 12), "at 112 Yards");
    EXPECT_EQ(textAt(half, 9, 39, 14), "at 112.5 Yards");
    // The two readings are compared with each other, not with a fixed number: the target is
    // exactly at mid-range, so whatever the height is, both must show it.
    EXPECT_EQ(textAt(half, 12, 23, 5), textAt(half, 15, 42, 5));
}

// A target on the zero counts as a drop, not a rise.
TEST(ChartLayouts, TargetAtTheZeroIsADropOfNothing) {
    const auto screen = chartFor("200", "200");
    EXPECT_EQ(textAt(screen, 19, 4, 6), "Drop \x1a");
    // The "-" is the sign word printed in front, not part of the number. The size 0 fills the five
    // places of "###.#" as "  0.0", which makes six characters in all.
    EXPECT_EQ(textAt(screen, 18, 58, 6), "-  0.0");
    EXPECT_EQ(textAt(screen, 21, 12, 59), "Velocity at 200 yards is 2454 fps and 2454 fps at 200 yards");
}

// The velocity line needs a velocity above 1400, so 1400 itself gets the warning. The printed
// figure cannot tell the two cases apart, since a value just above 1400 is also shown as 1400;
// only the choice of text can.
TEST(ChartVelocity, ExactlyFourteenHundredIsSubsonic) {
    const std::string warning = "VELOCITY DROPS SUBSCONIC BEFORE TARGET - DROP READING SUSPECT";
    // .34 and 647.5 yards bring the target velocity to 1400 exactly; 647.4 stays just above it.
    const auto at1400 = chartFor("200", "647.5", ".34");
    // The whole row is compared: nine blanks, the box side (\xb3) at column 10, the 61 characters
    // of the warning from 12 to 72, the other side at 74 and six blanks up to column 80.
    EXPECT_EQ(textAt(at1400, 21, 1, 80), "         \xb3 " + warning + " \xb3      ");
    EXPECT_TRUE(colourAt(at1400, 21, 12, red, 7));
    EXPECT_TRUE(colourAt(at1400, 21, 72, red, 7));
    const auto above = chartFor("200", "647.4", ".34");
    // The line itself has 61 characters; the two after it are the blank at column 73 and the box
    // side at 74, still in place.
    EXPECT_EQ(textAt(above, 21, 12, 63), "Velocity at 200 yards is 2379 fps and 1400 fps at 647.4 yards \xb3");
}

// A velocity line that ends in the last column inside the box leaves the box side standing.
TEST(ChartVelocity, ALineUpToTheBoxSideLeavesItStanding) {
    // Three characters more than "300" lengthen the line from 59 to 62, so it runs from column 12
    // to 73, the last one inside the box.
    const auto screen = chartFor("200", "300.12");
    EXPECT_EQ(textAt(screen, 21, 10, 65),
              "\xb3 Velocity at 200 yards is 2454 fps and 2245 fps at 300.12 yards\xb3");
    EXPECT_TRUE(colourAt(screen, 21, 73, red, 7));
    // Black shows that the side is still the one drawn with the box and was not written again in
    // the velocity line's red.
    EXPECT_TRUE(colourAt(screen, 21, 74, black, 7));
}

// Everyday loads whose velocity row reaches the box side or runs past it, charted as they fall: the
// row is drawn after the box, so it writes over the side and goes on outside in its own red.
struct ChartedLoad {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    // This and the next four fields are the entries as typed. Being text, they also put the
    // reading of decimals such as ".01234567" under test.
    std::string_view velocity;
    std::string_view sight;
    std::string_view zero;
    std::string_view target;
    std::string_view coefficient;
    std::vector<std::string> figure; // rows 8 to 23
    // Column 11 plus the line's length. Two ranges of three characters give 59 characters and
    // column 70, and each further character moves the end by one: "109.4" and "328.1" add four,
    // which gives 74, the box side itself.
    int velocityRowEnd;              // the last column of the velocity row
};

class EverydayLoads : public testing::TestWithParam<ChartedLoad> {};

TEST_P(EverydayLoads, AreChartedCellForCell) {
    const ChartedLoad& c = GetParam();
    // chartFor takes the zero first and the velocity last, unlike the struct. All five are string
    // views, so the compiler would not notice two of them swapped.
    const auto screen = chartFor(c.zero, c.target, c.coefficient, c.sight, c.velocity);
    expectFigure(screen, c.figure);
    // The text comparison cannot show who drew a cell, so the colour of each of the 80 columns is
    // checked. When the line ends at 74 or beyond, the cell of the box side must be red too, and
    // the columns after the line's end stay black.
    for (int column = 1; column <= 80; ++column) {
        const bool velocityRow = column >= 12 && column <= c.velocityRowEnd;
        EXPECT_TRUE(colourAt(screen, 21, column, velocityRow ? red : black, 7)) << "column " << column;
    }
    EXPECT_EQ(testkit::cursorOf(screen), std::make_pair(23, 66));
}

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// ChartedLoad. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChartedLoad& c, std::ostream* out) { *out << c.name; }

// The worked bullet (150 grains .308 inch, "Other", coefficient .4, 2900 ft/s, sight 1.5), with
// ranges typed in yards for 100 m and 300 m, with decimals, and a short zero; then a faster, heavier
// bullet zeroed far out; last a target so small that the list style goes to its exponent form.
INSTANTIATE_TEST_SUITE_P(
    Loads, EverydayLoads,
    testing::Values(
        ChartedLoad{"metricRanges", "2900", "1.5", "109.4", "328.1", ".4",
                    {
                        R"(       Firing      Maximum Path      Zero Range       Target Distance)",
                        R"(        Line       at 54 Yards    set at 109 Yards     at 328.1 Yards)",
                        R"(         ┌───────────────────────────────────────────────────────────────┐)",
                        R"(         │                                                               │)",
                        R"( Maximum │            +0.1                                               │)",
                        R"(  Hight →├──────────── ☼ ────────────────────────────────────────────────┤)",
                        R"(         │           Inches                                              │)",
                        R"( Line of │                                                               │)",
                        R"(  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤)",
                        R"(         │                                                               │)",
                        R"(         │                                               - 15.9          │)",
                        R"(   Drop →├──────────────────────────────────────────────── ☼ ────────────┤)",
                        R"(         │                                               Inches          │)",
                        R"(         │ Velocity at 109.4 yards is 2651 fps and 2188 fps at 328.1 yards)",
                        R"(         └───────────────────────────────────────────────────────────────┘)",
                        R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
                    },
                    74},
        ChartedLoad{"halfYards", "2900", "1.5", "200.5", "300.5", ".4",
                    {
                        R"(       Firing      Maximum Path      Zero Range       Target Distance)",
                        R"(        Line       at 100 Yards   set at 200 Yards     at 300.5 Yards)",
                        R"(         ┌───────────────────────────────────────────────────────────────┐)",
                        R"(         │                                                               │)",
                        R"( Maximum │            +1.9                                               │)",
                        R"(  Hight →├──────────── ☼ ────────────────────────────────────────────────┤)",
                        R"(         │           Inches                                              │)",
                        R"( Line of │                                                               │)",
                        R"(  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤)",
                        R"(         │                                                               │)",
                        R"(         │                                               -  7.5          │)",
                        R"(   Drop →├──────────────────────────────────────────────── ☼ ────────────┤)",
                        R"(         │                                               Inches          │)",
                        R"(         │ Velocity at 200.5 yards is 2453 fps and 2244 fps at 300.5 yards)",
                        R"(         └───────────────────────────────────────────────────────────────┘)",
                        R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
                    },
                    74},
        ChartedLoad{"shortZero", "2900", "1.5", "25.25", "100.5", ".4",
                    {
                        R"(       Firing      Maximum Path      Zero Range       Target Distance)",
                        R"(        Line       at 12 Yards    set at 25 Yards      at 100.5 Yards)",
                        R"(         ┌───────────────────────────────────────────────────────────────┐)",
                        R"(         │                                                               │)",
                        R"( Maximum │            -0.6                                               │)",
                        R"(  Hight →├──────────── ☼ ────────────────────────────────────────────────┤)",
                        R"(         │           Inches                                              │)",
                        R"( Line of │                                                               │)",
                        R"(  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤)",
                        R"(         │                                                               │)",
                        R"(         │                                               -  2.8          │)",
                        R"(   Drop →├──────────────────────────────────────────────── ☼ ────────────┤)",
                        R"(         │                                               Inches          │)",
                        R"(         │ Velocity at 25.25 yards is 2842 fps and 2671 fps at 100.5 yards)",
                        R"(         └───────────────────────────────────────────────────────────────┘)",
                        R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
                    },
                    74},
        ChartedLoad{"farZero", "3100", "-0.5", "1000", "1234.567", ".95",
                    {
                        R"(       Firing      Maximum Path      Zero Range       Target Distance)",
                        R"(        Line       at 500 Yards   set at 1000 Yards    at 1234.567 Yards)",
                        R"(         ┌───────────────────────────────────────────────────────────────┐)",
                        R"(         │                                                               │)",
                        R"( Maximum │           +65.2                                               │)",
                        R"(  Hight →├──────────── ☼ ────────────────────────────────────────────────┤)",
                        R"(         │           Inches                                              │)",
                        R"( Line of │                                                               │)",
                        R"(  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤)",
                        R"(         │                                                               │)",
                        R"(         │                                               - 90.9          │)",
                        R"(   Drop →├──────────────────────────────────────────────── ☼ ────────────┤)",
                        R"(         │                                               Inches          │)",
                        R"(         │ Velocity at 1000 yards is 2171 fps and 1977 fps at 1234.567 yards)",
                        R"(         └───────────────────────────────────────────────────────────────┘)",
                        R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
                    },
                    76},
        // The target's heading runs into the mid-range one, which is drawn over it.
        ChartedLoad{"targetInExponentForm", "2900", "1.5", "200", ".01234567", ".4",
                    {
                        R"(       Firing    Target Distance     Maximum Path          Zero Range)",
                        R"(        Line       at 1.234567E-02 Yaat 100 Yards       set at 200 Yards)",
                        R"(         ┌───────────────────────────────────────────────────────────────┐)",
                        R"(         │                                                               │)",
                        R"( Maximum │                              +1.9                             │)",
                        R"(  Hight →├────────────────────────────── ☼ ──────────────────────────────┤)",
                        R"(         │                             Inches                            │)",
                        R"(         │             -1.5                                              │)",
                        R"(   Rise →├───────────── ☼ ───────────────────────────────────────────────┤)",
                        R"(         │            Inches                                             │)",
                        R"( Line of │                                                               │)",
                        R"(  sight →├─────────────────────────────────────────────────── ☼ ─────────┤)",
                        R"(         │                                                               │)",
                        R"(         │ Velocity at 200 yards is 2454 fps and 2900 fps at 1.234567E-02 yards)",
                        R"(         └───────────────────────────────────────────────────────────────┘)",
                        R"(              Do you need a printed Ammo Box Data Insert (Y/N) ?)",
                    },
                    79}),
    [](const testing::TestParamInfo<ChartedLoad>& caseInfo) { return std::string(caseInfo.param.name); });

// The figures of the worked bullet (.308 inch, 150 grains, coefficient .4, 2900 fps) for one set of
// sight and ranges, with one result replaced where a case needs a value the inputs cannot give.
struct FitCase {
    // Ends up in the test's name, under the same rules as ChartedLoad::name.
    const char* name;
    float sight;
    float zero;
    float target;
    // A pointer to a float member of ShotRecord, so one table can overwrite a different result in
    // each case.
    float ShotRecord::*replaced; // null: the model's own results
    // Read only when a member is named above; the cases without one pass 0.
    float replacement;
    // The answer expected from chartFiguresFit.
    bool fits;
};

class ChartRoom : public testing::TestWithParam<FitCase> {};

// Nothing is drawn here: a misfit must be recognised from the results alone, before the chart is
// put on the screen.
TEST_P(ChartRoom, RefusesOnlyFiguresThatWouldWrapOrLeaveTheBox) {
    const FitCase& c = GetParam();
    // shot is global and keeps what an earlier test left in it, so each case starts from a fresh
    // record.
    shot = ShotRecord{};
    shot.bulletWeight = 150;
    shot.bulletDiameter = 0.308f;
    shot.muzzleVelocity = 2900;
    shot.ballisticCoefficient = 0.4f;
    shot.sightHeight = c.sight;
    shot.zeroRange = c.zero;
    shot.targetRange = c.target;
    // ASSERT ends the case here if the inputs are outside the model, so that a wrong input is not
    // mistaken for a wrong verdict about the chart's room.
    ASSERT_TRUE(rangesWithinModel());
    const Layout layout = computeTrajectory();
    ASSERT_TRUE(resultsAreFinite());
    // Must come after computeTrajectory, whose results it overwrites. The layout and the sign word
    // stay as computed, which is how the case with a target at 150 can hold an offset of -1e37 and
    // still be judged as a rise.
    if (c.replaced) shot.*c.replaced = c.replacement;
    EXPECT_EQ(chartFiguresFit(layout), c.fits);
}

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

// Rooms: the drop reading runs from column 58 to 73, "-" then "%" and up to twelve digits; the
// maximum height before mid-range from 40, the rise reading past mid-range from 42; the velocity line
// from 12 to 80, which leaves 20 characters for its two ranges.
const float dropRoomEdge = 1e12f; // 999999995904, the largest single with twelve digits
// The largest single below 1e30f. That value is slightly above ten to the thirtieth and has 31
// digits before the point: with "%+" and one decimal it takes 35 characters. Its neighbour has 30
// digits and takes 34, exactly columns 40 to 73.
const float riseRoomEdge = std::nextafter(1e30f, 0.0f);

// Most edges come in pairs, one value that just fits and one just beyond. In the velocity line's
// 20 characters, four are the blanks around the two ranges, leaving 16: "200.1234" and "300.5678"
// use them all and end at column 80, while "200.5" with "1.234567E-02" needs 17. A zero velocity
// of 10000 turns "####" into "%10000", two characters more on a line that is already full. A drop
// of 1448.5 overflows its mask too, but "-%1448.5" ends at column 65 and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Figures, ChartRoom,
    testing::Values(
        FitCase{"workedExample", 1.5f, 200, 300, nullptr, 0, true},
        FitCase{"targetCloseToTheModelsLimit", 1.5f, 200, 2494.86f, nullptr, 0, false},
        FitCase{"hugeSightHeight", 1e38f, 200, 300, nullptr, 0, false},
        // On the zero the sight height cancels out of the drop; the height's 42 characters still fit.
        FitCase{"hugeSightHeightOnTheZero", 1e38f, 200, 200, nullptr, 0, true},
        FitCase{"dropOfTwelveDigits", 1.5f, 200, 300, &ShotRecord::targetOffset, -dropRoomEdge, true},
        FitCase{"dropOfThirteenDigits", 1.5f, 200, 300, &ShotRecord::targetOffset,
                -std::nextafter(dropRoomEdge, 2e12f), false},
        FitCase{"overflowingMaskThatFits", 1.5f, 200, 300, &ShotRecord::targetOffset, -1448.5f, true},
        FitCase{"riseHeightAtTheBoxSide", 1.5f, 200, 80, &ShotRecord::maxPathHeight, riseRoomEdge, true},
        FitCase{"riseHeightPastTheBoxSide", 1.5f, 200, 80, &ShotRecord::maxPathHeight, 1e30f, false},
        FitCase{"riseReadingPastTheBoxSide", 1.5f, 200, 150, &ShotRecord::targetOffset, -1e37f, false},
        FitCase{"velocityLineAtTheBoxSide", 1.5f, 200, 300.12f, nullptr, 0, true},
        FitCase{"velocityLineOverTheBoxSide", 1.5f, 200, 300.125f, nullptr, 0, true},
        FitCase{"velocityLineToTheLastColumn", 1.5f, 200.1234f, 300.5678f, nullptr, 0, true},
        FitCase{"targetInExponentForm", 1.5f, 200, 0.01234567f, nullptr, 0, true},
        FitCase{"velocityLinePastTheLastColumn", 1.5f, 200.5f, 0.01234567f, nullptr, 0, false},
        FitCase{"velocityOverflowingItsMaskPastTheLastColumn", 1.5f, 200.1234f, 300.5678f,
                &ShotRecord::velocityAtZero, 10000, false}),
    [](const testing::TestParamInfo<FitCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The sight height of -246 lifts the maximum to 100.9, one digit more than "+##.#" holds. The text
// grows to the right from its fixed column 22 and ends at 28, which must still be blue. The drop
// of 131.2 has three digits and fits its own mask without a "%".
TEST(ChartValues, TooWideForTheMaskKeepsItsColumnAndItsDigits) {
    const auto screen = chartFor("200", "300", ".4", "-246");
    EXPECT_EQ(textAt(screen, 12, 22, 7), "%+100.9");
    EXPECT_TRUE(colourAt(screen, 12, 28, blue, 7));
    EXPECT_EQ(textAt(screen, 18, 58, 6), "-131.2");
}

// Every bullet of the catalogue, at the worked example's velocity, sight and zero, keeps its chart for
// a target before mid-range, past it and beyond the zero.
TEST(ChartRoom, EveryCatalogueBulletKeepsItsChart) {
    // With the zero at 200, the targets 80, 150 and 300 lead to the two rise arrangements and the
    // drop layout in turn, so each row is tried in all of them.
    for (const CoefficientRow& row : coefficientRows)
        for (float target : {80.0f, 150.0f, 300.0f}) {
            shot = ShotRecord{};
            shot.bulletWeight = row.weight;
            shot.bulletDiameter = row.diameter;
            shot.muzzleVelocity = 2900;
            shot.ballisticCoefficient = row.coefficient;
            shot.sightHeight = 1.5f;
            shot.zeroRange = 200;
            shot.targetRange = target;
            // The message names the row by diameter, weight and type, since the loop gives no
            // other hint of which one failed. A failure here ends the whole test, whereas a chart
            // that does not fit is only recorded and the loop goes on.
            ASSERT_TRUE(rangesWithinModel()) << row.diameter << " " << row.weight << " " << row.typeNumber;
            const Layout layout = computeTrajectory();
            EXPECT_TRUE(chartFiguresFit(layout)) << row.diameter << " " << row.weight << " " << row.typeNumber << " "
                                                 << target;
        }
}

// A typed reply and whether the insert should follow it.
struct InsertAnswer {
    std::string_view reply;
    bool insert;
};

class InsertQuestion : public testing::TestWithParam<InsertAnswer> {};

// The reply is put in capitals and compared with "N" as a whole, so "no" does not count as a
// refusal, and neither does an empty line. Anything but "N" leads to the insert.
TEST_P(InsertQuestion, OnlyNSkipsTheInsert) {
    const InsertAnswer& c = GetParam();
    auto keys = testkit::workedPass("300") + testkit::typed(c.reply);
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    if (c.insert) {
        // printAmmoBoxInsert asks questions of its own, so with no keys left the pass stops there,
        // with the insert's text already on the screen. The checks on the chart below would not
        // apply to it, hence the return.
        EXPECT_TRUE(transcript.ranOutOfKeys);
        EXPECT_EQ(textAt(screen, 5, 10, 10), "Primer typ");
        return;
    }
    // A refusal asks nothing more: the pass finishes with the keys it was given.
    EXPECT_FALSE(transcript.ranOutOfKeys);
    // Row 23 is blanked up to column 70; the chart stays.
    EXPECT_EQ(textAt(screen, 23, 1, 70), std::string(70, ' '));
    // Seventy blanks from column 1 leave the cursor at 71, so whatever is printed next without
    // moving it lands there. The chart code prints no "@" itself.
    EXPECT_EQ(textAt(screen, 23, 71, 1), "@");
    EXPECT_TRUE(colourAt(screen, 23, 1, black, 7));
    EXPECT_TRUE(colourAt(screen, 23, 71, black, 7));
    // The + 1 leaves out the figure's last line, the question on row 23 that has just been
    // blanked, so rows 8 to 22 are compared. That is why expectFigure is not used here.
    for (std::size_t line = 0; line + 1 < dropFigure.size(); ++line)
        EXPECT_EQ(testkit::shownRow(screen, 8 + static_cast<int>(line)), dropFigure[line]);
}

// A reply such as "  n  " cannot stand in a GoogleTest name as it is, so it goes through
// testnames::ofText first.
std::string caseName(const InsertAnswer& c) { return "reply_" + testnames::ofText(c.reply); }
// Gives a failing case the same label as its test name.
void PrintTo(const InsertAnswer& c, std::ostream* out) { *out << caseName(c); }

// "N", "n" and "  n  " must all skip the insert, so neither case nor surrounding blanks may
// matter; the other three are replies that must not be taken for a refusal.
INSTANTIATE_TEST_SUITE_P(Replies, InsertQuestion,
                         testing::Values(InsertAnswer{"N", false}, InsertAnswer{"n", false},
                                         InsertAnswer{"  n  ", false}, InsertAnswer{"no", true},
                                         InsertAnswer{"Y", true}, InsertAnswer{"", true}),
                         testnames::ByCaseName());

} // namespace
