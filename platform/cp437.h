// Code page 437: the glyph of every PC character code as Unicode and UTF-8, the way back, and the letters
// a combining mark turns into one of its characters.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// The code point a terminal should show for a PC character code (0 and 255 show blank).
char32_t cp437ToUnicode(std::uint8_t code);

// The same glyph as UTF-8, one to three bytes.
std::string_view cp437Utf8(std::uint8_t code);

// The PC character code whose glyph is this code point, or -1 when code page 437 has none.
// A blank (U+0020) is code 32, never the blank-shown code 0.
int cp437FromUnicode(char32_t codePoint);

// The PC character code of a letter with a combining mark typed after it (e and U+0301 make 130, é),
// or -1 when the two make no character of code page 437.
int cp437Composed(char32_t base, char32_t mark);

// True when some combining mark makes a character of code page 437 with this letter.
bool takesMark(char32_t base);

} // namespace platform
