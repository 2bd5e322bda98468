// The tool's console: text on the cell screen, key and line input, the cursor, and the break key at prompts.
//
// Rows and columns count from 0; the whole screen scrolls. Ctrl-C ends the tool at once at every prompt
// but the tie dialog, which reads it as a key.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ties {

// The exit status of a run broken off with Ctrl-C.
constexpr int breakStatus = 130;

// readKey's codes for the keys without a character: minus their scan codes.
constexpr int upKey = -72;
constexpr int downKey = -80;
constexpr int deleteKey = -83;

// Takes the terminal, whole screen scrolling. Without a terminal the tool cannot run: status 1.
void startConsole();

// The tool's own texts: "\n" is a line end, every other byte shows as its glyph.
void putText(std::string_view text);
void putLine(std::string_view text);

// Text that came from a file or the keyboard: every byte shows as its glyph, none of them acts.
void putGlyphs(std::string_view text);

// One glyph at the cursor; character 7 sounds the bell instead.
void putChar(int character);

// One key, shown at the cursor; Enter (13) returns the cursor to column 0. Keys without a
// character show nothing and return minus their scan code. Ctrl-C ends the tool at once.
int readKeyEcho();

// One key, not shown; A to Z arrive as a to z, keys without a character as minus their scan code.
int readKey();

// A typed line with Backspace and Esc (clear), ended by Enter; the first `limit` characters are
// kept and the rest of the line dropped. Ctrl-C ends the tool at once.
std::string readConsoleLine(std::size_t limit);

void gotoRowCol(int row, int column);

// A capital A to Z as its small letter; every other code unchanged.
int smallLetter(int key);

} // namespace ties
