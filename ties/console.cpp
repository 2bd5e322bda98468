/*
 * Hands text byte by byte to the platform's terminal, whose one cursor the writing functions and
 * gotoRowCol share, so startConsole has to succeed before the others are used.
 */
#include "ties/console.h"

#include <cstdint>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace ties {

bool startConsole() {
    if (!platform::startTerminal()) return false;
    // Both rows are inclusive, hence the last index and not the count.
    platform::setScrollArea(0, platform::screenRows - 1);
    return true;
}

void putText(std::string_view text) {
    for (char byte : text) {
        if (byte == '\n')
            platform::lineEnd(textAttr);
        else
            platform::putGlyph(static_cast<std::uint8_t>(byte), textAttr);
    }
}

void putLine(std::string_view text) {
    putText(text);
    platform::lineEnd(textAttr);
}

void putGlyphs(std::string_view text) {
    for (char byte : text) platform::putGlyph(static_cast<std::uint8_t>(byte), textAttr);
}

void putChar(int character) {
    // Compared before the narrowing to a byte: 263 shows glyph 7 and does not ring.
    if (character == bellCharacter)
        platform::ringBell();
    else
        platform::putGlyph(static_cast<std::uint8_t>(character), textAttr);
}

void gotoRowCol(int row, int column) {
    // Positions off the screen go to the nearest edge: column 80 becomes 79, -1 becomes 0.
    if (row < 0) row = 0;
    if (row >= platform::screenRows) row = platform::screenRows - 1;
    if (column < 0) column = 0;
    if (column >= platform::screenCols) column = platform::screenCols - 1;
    platform::setCursor(row, column);
}

} // namespace ties
