#include "ties/keyboard.h"

#include <cstdint>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ties/console.h"
#include "ties/runend.h"

namespace ties {
namespace {

// A typed line can run past its limit (the rest is dropped), but not without end: four screen
// rows are more than any answer needs.
constexpr std::size_t typedLineLimit = 255;

bool isTypable(int key) { return !keys::isExtended(key) && key >= 32 && key <= 255 && key != 127; }

// Takes back the last typed glyph. The cursor stands after it, or at the pending wrap when it
// filled column 79; a glyph that was the first of a row leaves the cursor at the pending wrap of
// the row above, where the one before it ended.
void eraseTypedGlyph(bool moreRemain) {
    auto& screen = platform::screen;
    int row = screen.cursorRow;
    int column = screen.cursorCol - 1;
    if (column < 0) return;
    screen.cells[row][column] = platform::Cell{32, textAttr};
    platform::setCursor(row, column);
    if (column == 0 && moreRemain && row > 0) platform::setCursor(row - 1, platform::screenCols);
}

} // namespace

int readKeyEcho() {
    int key = platform::waitKey();
    if (key == keys::ctrlC) endRun(platform::exitInterrupted);
    if (key == keys::lacking) platform::ringBell(); // typed, but no character of the PC
    if (keys::isExtended(key)) return codeReadFor(key);
    if (key == keys::enter)
        platform::setCursor(platform::screen.cursorRow, 0);
    else
        platform::putGlyph(static_cast<std::uint8_t>(key), textAttr);
    return key;
}

int readKey() {
    int key = platform::waitKey();
    // Typed, but no character of the PC: the bell, and the key is not taken, so that a number
    // being typed goes on.
    for (; key == keys::lacking; key = platform::waitKey()) platform::ringBell();
    return keys::isExtended(key) ? codeReadFor(key) : smallLetter(key);
}

std::string readConsoleLine(std::size_t limit) {
    std::string typed;
    for (;;) {
        int key = platform::waitKey();
        if (key == keys::ctrlC) endRun(platform::exitInterrupted);
        if (key == keys::enter) break;
        if (key == keys::backspace) {
            if (!typed.empty()) {
                typed.pop_back();
                eraseTypedGlyph(!typed.empty());
            }
        } else if (key == keys::escape) {
            while (!typed.empty()) {
                typed.pop_back();
                eraseTypedGlyph(!typed.empty());
            }
        } else if (isTypable(key)) {
            if (typed.size() < typedLineLimit) {
                typed.push_back(static_cast<char>(key));
                platform::putGlyph(static_cast<std::uint8_t>(key), textAttr);
            } else {
                platform::ringBell();
            }
        } else if (key == keys::lacking) {
            platform::ringBell();
        }
    }
    platform::lineEnd(textAttr);
    if (typed.size() > limit) typed.resize(limit);
    return typed;
}

int smallLetter(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

} // namespace ties
