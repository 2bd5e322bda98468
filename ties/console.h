// The tool's screen: text on the cell screen, the cursor, and taking the terminal at the start.
//
// Rows and columns count from 0; the whole screen scrolls.
#pragma once
#include <string_view>

namespace ties {

// Takes the terminal, whole screen scrolling. False when there is no terminal to run on.
bool startConsole();

// The tool's own texts: "\n" is a line end, every other byte shows as its glyph.
void putText(std::string_view text);
void putLine(std::string_view text);

// Text that came from a file or the keyboard: every byte shows as its glyph, none of them acts.
void putGlyphs(std::string_view text);

// The character putChar sounds the bell for instead of showing its glyph.
constexpr int bellCharacter = 7;

// One glyph at the cursor; bellCharacter sounds the bell instead.
void putChar(int character);

void gotoRowCol(int row, int column);

} // namespace ties
