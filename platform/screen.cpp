/*
 * The operations here edit the one global screen in memory and send nothing to a terminal. A glyph
 * goes in through putGlyph, which may call lineEnd, which may call scrollUp. Rows and columns
 * index the cells directly, so callers must keep them inside the grid.
 */
#include "platform/screen.h"

namespace platform {

Screen screen;

void resetScreen() { screen = Screen{}; }

void setScrollArea(int top, int bottom) {
    screen.scrollTop = top;
    screen.scrollBottom = bottom;
}

void setCursor(int row, int col) {
    screen.cursorRow = row;
    screen.cursorCol = col;
}

void putGlyph(std::uint8_t code, std::uint8_t attr) {
    if (screen.cursorCol >= screenCols) lineEnd(attr);
    screen.cells[screen.cursorRow][screen.cursorCol] = Cell{code, attr};
    ++screen.cursorCol;
}

void lineEnd(std::uint8_t attr) {
    screen.cursorCol = 0;
    // A cursor below the area scrolls it too: with scrollBottom 23, a line end on row 24 lands on
    // row 23.
    if (screen.cursorRow >= screen.scrollBottom) {
        scrollUp(attr);
        screen.cursorRow = screen.scrollBottom;
    } else {
        ++screen.cursorRow;
    }
}

void scrollUp(std::uint8_t attr) {
    // Top down, so each row is copied up before it is overwritten.
    for (int row = screen.scrollTop; row < screen.scrollBottom; ++row)
        for (int col = 0; col < screenCols; ++col) screen.cells[row][col] = screen.cells[row + 1][col];
    for (int col = 0; col < screenCols; ++col) screen.cells[screen.scrollBottom][col] = Cell{32, attr};
}

void clearScrollArea(std::uint8_t attr) {
    for (int row = screen.scrollTop; row <= screen.scrollBottom; ++row)
        for (int col = 0; col < screenCols; ++col) screen.cells[row][col] = Cell{32, attr};
    setCursor(screen.scrollTop, 0);
}

} // namespace platform
