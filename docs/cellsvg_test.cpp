/*
 * Checks the SVG text that renderSvg produces by searching it for exact fragments and counting
 * elements. The fixture holds a small screen that each test alters before rendering it, so
 * expected coordinates can be worked out by hand from the 10 by 20 cell. Because whole fragments
 * are compared, attribute order and the order of path commands are part of what is tested.
 */
#include "docs/cellsvg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cellsvg::Cell;
using cellsvg::Screen;

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A screen of black-on-white blanks with a few cells set.
struct SmallScreen : ::testing::Test {
    // Two rows of four cells make a 40 by 40 picture. The cursor starts at -1, so backgrounds are
    // the only rects until a test sets it.
    Screen screen{2, 4, std::vector<Cell>(8, Cell{U' ', 0, 7}), -1, -1};
    // The 4 must match the column count above.
    Cell& at(int row, int col) { return screen.cells[static_cast<std::size_t>(row * 4 + col)]; }
    std::string svg() { return cellsvg::renderSvg(screen, "a <small> screen"); }
};

TEST(CellSvgColours, PcPaletteAndTheTerminalDefaults) {
    struct Case {
        int colour;
        bool isForeground;
        const char* expected;
    };
    const Case cases[] = {
        {0, true, "#000000"},  {1, false, "#0000aa"}, {4, true, "#aa0000"}, {6, true, "#aa5500"},
        {7, false, "#aaaaaa"}, {8, true, "#555555"},  {14, true, "#ffff55"}, {15, true, "#ffffff"},
        {-1, true, "#aaaaaa"}, {-1, false, "#000000"}, {-2, true, "#aaaaaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellsvg::colourOf(c.colour, c.isForeground), c.expected) << c.colour << " " << c.isForeground;
}

TEST_F(SmallScreen, EveryCellGetsItsOwnBackground) {
    at(1, 2).background = 1;
    std::string out = svg();
    // One rect for each of the 2 * 4 cells, and none for a cursor.
    EXPECT_EQ(occurrences(out, "<rect "), 8);
    EXPECT_EQ(occurrences(out, "fill=\"#aaaaaa\"/>"), 7);
    EXPECT_NE(out.find("<rect x=\"20\" y=\"20\" width=\"10\" height=\"20\" fill=\"#0000aa\"/>"), std::string::npos);
    EXPECT_NE(out.find("viewBox=\"0 0 40 40\""), std::string::npos);
}

TEST_F(SmallScreen, GlyphsSitAtTheirCellCentresAndAreEscaped) {
    at(0, 0).glyph = U'<';
    at(0, 3).glyph = U'&';
    at(1, 1) = Cell{U'☼', 14, 7};
    std::string out = svg();
    // Both glyphs share a row and a colour, so they must land in one group, in column order.
    EXPECT_NE(out.find("<g fill=\"#000000\"><text x=\"5\" y=\"15\">&lt;</text><text x=\"35\" y=\"15\">&amp;</text></g>"),
              std::string::npos) << out;
    EXPECT_NE(out.find("<g fill=\"#ffff55\"><text x=\"15\" y=\"35\">☼</text></g>"), std::string::npos) << out;
    EXPECT_NE(out.find("<title>a &lt;small&gt; screen</title>"), std::string::npos);
    EXPECT_EQ(occurrences(out, "<text "), 3); // blanks draw no text
}

TEST_F(SmallScreen, LineCharactersAreStrokesThatMeetTheCellEdges) {
    at(0, 0).glyph = U'┌';
    at(0, 1).glyph = U'─';
    at(1, 0).glyph = U'├';
    std::string out = svg();
    EXPECT_EQ(occurrences(out, "<text "), 0);
    // Cells are visited row by row and arms go up, down, left, right: '┌' gives its first two
    // strokes, '─' the next two, '├' the last three.
    EXPECT_NE(out.find("<path d=\"M5 10V20M5 10H10M15 10H10M15 10H20M5 30V20M5 30V40M5 30H10\" stroke=\"#000000\""),
              std::string::npos) << out;
}

TEST_F(SmallScreen, TheCursorIsAnUnderlineInItsCellsForeground) {
    screen.cursorRow = 1;
    screen.cursorCol = 3;
    at(1, 3).foreground = 4;
    std::string out = svg();
    // y is 1 * 20 + 20 - 3 = 37.
    EXPECT_NE(out.find("<rect x=\"30\" y=\"37\" width=\"10\" height=\"2\" fill=\"#aa0000\"/>"), std::string::npos);
    // The column stays at 3: one negative coordinate is enough to drop the cursor.
    screen.cursorRow = -1;
    // The closing quote in the pattern keeps the backgrounds' height of 20 from matching.
    EXPECT_EQ(occurrences(svg(), "height=\"2\""), 0);
}

} // namespace
