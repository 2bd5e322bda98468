/*
 * These tests drive the global screen through its operations and then read its cells and cursor
 * directly. They pin down when a pending wrap turns into a new row, and that scrolling and
 * clearing leave rows outside the area alone.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

using namespace platform;

class ScreenTest : public ::testing::Test {
protected:
    // The screen outlives a test, so without this a scrolling area set by one would carry over.
    void SetUp() override { resetScreen(); }
};

TEST_F(ScreenTest, FullRowThenLineEndLeavesNoEmptyRow) {
    setCursor(3, 0);
    for (int i = 0; i < screenCols; ++i) putGlyph('x', 0x07);
    EXPECT_EQ(screen.cursorCol, screenCols); // pending wrap
    EXPECT_EQ(screen.cursorRow, 3);
    lineEnd(0x07);
    EXPECT_EQ(screen.cursorRow, 4);
    EXPECT_EQ(screen.cursorCol, 0);
}

TEST_F(ScreenTest, GlyphAtPendingWrapGoesToNextRow) {
    setCursor(3, screenCols);
    putGlyph('y', 0x07);
    EXPECT_EQ(screen.cells[4][0].code, 'y');
    EXPECT_EQ(screen.cursorCol, 1);
}

TEST_F(ScreenTest, LineEndOnLastRowsScrollsOnlyTheArea) {
    setScrollArea(0, 23);
    screen.cells[0][0].code = 'a';
    screen.cells[1][0].code = 'b';
    screen.cells[24][0].code = 'z';
    // Row 23 ends the area and row 24 lies below it; each line end scrolls once, two in all.
    for (int row : {23, 24}) {
        setCursor(row, 5);
        lineEnd(0x70);
        EXPECT_EQ(screen.cursorRow, 23);
        EXPECT_EQ(screen.cursorCol, 0);
    }
    EXPECT_EQ(screen.cells[0][0].code, ' '); // 'b' went up and then off the top
    EXPECT_EQ(screen.cells[23][0].attr, 0x70);
    EXPECT_EQ(screen.cells[24][0].code, 'z');
}

TEST_F(ScreenTest, ClearBlanksTheAreaOnly) {
    setScrollArea(0, 23);
    screen.cells[24][3].code = 'k';
    screen.cells[5][3].code = 'k';
    clearScrollArea(makeAttr(0, 7));
    EXPECT_EQ(screen.cells[5][3], (Cell{32, makeAttr(0, 7)}));
    EXPECT_EQ(screen.cells[24][3].code, 'k');
    EXPECT_EQ(screen.cursorRow, 0);
}

TEST(Attr, PacksForegroundBackgroundBlink) {
    constexpr auto attr = makeAttr(14, 7, true);
    static_assert(attrForeground(attr) == 14 && attrBackground(attr) == 7 && attrBlink(attr));
    // 14 is 0x0E, background 7 shifted by four is 0x70 and blink is 0x80, together 0xFE.
    EXPECT_EQ(attr, 0xFE);
}
