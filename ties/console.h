// The tool's screen: text on the cell screen, the cursor, and taking the terminal at the start.
//
// Rows and columns count from 0 here, row 0 at the top and column 0 at the left, as the tool's
// dialogs are laid out; the whole screen scrolls. The platform's screen (platform/screen.h) counts
// from 0 as well, so a row or column goes to it and comes from it as it stands.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace ties {

// The one attribute every glyph of the tool is written in, its echoes and erasures included:
// white on black.
constexpr std::uint8_t textAttr = platform::makeAttr(7, 0);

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
