// The PC's text screen: 25 rows by 80 columns of code page 437 cells, the cursor and the scrolling area.
//
// Rows and columns count from 0 in every operation here: row 0 is the top row and column 0 the left
// one. Each program's console layer says how it counts on top of it.
#pragma once
#include <cstdint>

namespace platform {

constexpr int screenRows = 25;
constexpr int screenCols = 80;

// One character cell: a code page 437 code and a PC attribute byte
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
struct Cell {
    std::uint8_t code = 32;
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// The whole screen. Rows and columns count from 0 here; cursorCol == screenCols is
// the pending wrap: the cursor shows in the last column and the next glyph wraps first.
struct Screen {
    Cell cells[screenRows][screenCols];
    int cursorRow = 0;
    int cursorCol = 0;
    int scrollTop = 0;                 // first row of the scrolling area
    int scrollBottom = screenRows - 1; // last row of the scrolling area
};

// The one screen of the program; the terminal backend shows it.
extern Screen screen;

// Builds an attribute byte: foreground 0-15, background 0-7, blink.
constexpr std::uint8_t makeAttr(int foreground, int background, bool blink = false) {
    return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) | (blink ? 0x80 : 0));
}
constexpr int attrForeground(std::uint8_t attr) { return attr & 15; }
constexpr int attrBackground(std::uint8_t attr) { return (attr >> 4) & 7; }
constexpr bool attrBlink(std::uint8_t attr) { return (attr & 0x80) != 0; }

// The codes whose glyph shows nothing but its background: the null, the space and the no-break space.
constexpr bool blankGlyph(std::uint8_t code) { return code == 0 || code == 32 || code == 255; }

// Puts every cell back to a blank in white on black, the cursor home and the whole screen scrolling.
void resetScreen();

// Sets the rows (inclusive, from 0) that line ends scroll and clearScrollArea blanks.
void setScrollArea(int top, int bottom);

// Places the cursor; col may be screenCols (pending wrap).
void setCursor(int row, int col);

// Writes one glyph at the cursor and advances it; at a pending wrap a line end comes first.
void putGlyph(std::uint8_t code, std::uint8_t attr);

// Line end: column 0 of the next row; on or below the scrolling area's last row the area
// scrolls up instead (its last row blanked in attr) and the cursor stays on that last row.
void lineEnd(std::uint8_t attr);

// Scrolls the scrolling area up one row; the freed last row is blanked in attr.
void scrollUp(std::uint8_t attr);

// Blanks the scrolling area in attr and puts the cursor at its first row, column 0.
void clearScrollArea(std::uint8_t attr);

} // namespace platform
