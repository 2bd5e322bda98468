// Screens as text: codes and glyphs from the right cells, trailing blanks and empty rows left off.
#include "testsupport/screentext.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Only the codes are set, each cell's other fields stay. Nothing checks the row's end, so col plus
// the length must not pass 80.
void put(platform::Screen& screen, int row, int col, std::string_view codes) {
    for (unsigned char code : codes) screen.cells[row][col++].code = code;
}

TEST(ScreenText, ARowInUtf8HasEveryGlyphFromTheCodePageTable) {
    platform::Screen screen{};
    put(screen, 3, 0, "\xc9\xcd\xbb");
    // The explicit length keeps the zero byte, at which a plain literal would end; the three codes
    // fill columns 77 to 79.
    put(screen, 3, 77, std::string_view("\x01\x00\xdb", 3));
    const std::string row = testsupport::rowUtf8(screen, 3);
    // 3 glyphs, 74 blanks and 3 more make 80; code 0 has to show as a blank.
    EXPECT_EQ(row, "╔═╗" + std::string(74, ' ') + "☺ █");
    EXPECT_EQ(testsupport::rowUtf8(screen, 4), std::string(80, ' '));
}

TEST(ScreenText, TheScreenLeavesOffTrailingBlanksAndEmptyRowsAtTheEndOnly) {
    platform::Screen screen{};
    put(screen, 0, 2, "top  ");
    put(screen, 2, 0, "third");
    put(screen, 2, 79, "x");
    // Row 1 stays as an empty line because row 2 has text, and the blanks in columns 5 to 78 stay
    // because the x follows them.
    EXPECT_EQ(testsupport::screenText(screen), "  top\n\nthird" + std::string(74, ' ') + "x");
    EXPECT_EQ(testsupport::screenText(platform::Screen{}), "");
    EXPECT_EQ(testsupport::withoutTrailingBlanks("a b  "), "a b");
    EXPECT_EQ(testsupport::withoutTrailingBlanks("   "), "");
}

TEST(ScreenText, TheLastRowWithATextIsFound) {
    platform::Screen screen{};
    put(screen, 1, 10, "Criterion 1:");
    put(screen, 20, 40, "Criterion 1:");
    put(screen, 24, 70, "end");
    // Row 1 holds the text too; the search runs upwards from the bottom, so 20 comes first.
    EXPECT_EQ(testsupport::lastRowWith(screen, "Criterion 1:"), 20);
    EXPECT_EQ(testsupport::lastRowWith(screen, "end"), 24);
    EXPECT_EQ(testsupport::lastRowWith(screen, "Criterion 2:"), -1);
}

} // namespace
