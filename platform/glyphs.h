// The bytes each PC glyph goes out as: UTF-8, or for a terminal whose character set is not UTF-8,
// its line-drawing set for the box and block glyphs, its own character set, and ASCII look-alikes.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

struct GlyphBytes {
    std::string_view bytes;
    bool lineDrawing; // sent while the terminal is switched to its line-drawing set
};

// How the glyph of this code goes out now (UTF-8 unless useNarrowGlyphs was called).
GlyphBytes glyphBytes(std::uint8_t code);

// The switches into and out of the line-drawing set, and what makes it the set switched to (sent
// with every full drawing); all empty while it is not used.
std::string_view enterLineDrawing();
std::string_view leaveLineDrawing();
std::string_view setUpLineDrawing();

// For a narrow character set: nativeByte[code] is the byte the set has for that glyph, or -1. The
// box and block glyphs use the line-drawing set when the terminal has one for them (terminfo's acsc
// pairs and its switches); every other glyph its native byte, else its nearest ASCII character.
void useNarrowGlyphs(const int (&nativeByte)[256], std::string_view lineDrawingPairs, std::string_view enter,
                     std::string_view leave, std::string_view setUp);

} // namespace platform
