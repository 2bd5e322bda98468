// Code page 437: the glyph of every PC character code as Unicode and UTF-8, the way back, and the letters
// a combining mark turns into one of its characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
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

// One UTF-8 character at the start of text: its code point and its length in bytes, the length 0
// when text does not begin with a whole, well-formed character.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
};
Utf8Character firstUtf8Character(std::string_view text);

// A text of the system's (a file's name, a printer's words), UTF-8, as the PC character codes the
// cell screen shows: each character its code, a question mark where the page has none, and a byte
// that is no part of a UTF-8 character the code it is.
std::string cp437FromUtf8(std::string_view text);

// True when some combining mark makes a character of code page 437 with this letter.
bool takesMark(char32_t base);

} // namespace platform
