// Code page 437: the glyph of every PC character code as Unicode and UTF-8, and the way back.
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

} // namespace platform
