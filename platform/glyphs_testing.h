// Test seams of the glyph table (glyphs.cpp): the way back to UTF-8 and the ASCII fallback on its own.
// The programs never call these; a terminal's character set is settled once, at start.
#pragma once
#include <cstdint>

namespace platform {

// Back to UTF-8 for every glyph, after useNarrowGlyphs.
void useUtf8Glyphs();

// The nearest ASCII character for a glyph (itself for ASCII), the fallback of a narrow set.
char nearestAscii(std::uint8_t code);

} // namespace platform
