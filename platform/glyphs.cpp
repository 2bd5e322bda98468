#include "platform/glyphs.h"

#include <string>

#include "platform/cp437.h"
#include "platform/glyphs_testing.h"

namespace platform {

namespace {

// clang-format off
// Look-alikes, one per code: pictures for the control codes, letters without their accents, ASCII
// lines and corners for the boxes, shades and blocks as denser and denser characters.
constexpr char asciiOf[257] =
    " oo****.oooo+dd*><|!PS_|^v><L-^v"            // 0-31
    " !\"#$%&'()*+,-./0123456789:;<=>?"           // 32-63
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"           // 64-95
    "`abcdefghijklmnopqrstuvwxyz{|}~^"            // 96-127, the house a caret
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"            // 128-159
    "aiounNao?--%%!<>"                            // 160-175
    ".:#|++++++|+++++"                            // 176-191
    "++++-++++++++=++"                            // 192-207
    "+++++++++++#####"                            // 208-223
    "aBGpEsutFOOd8fen=+><()/~o..vn2# ";           // 224-255
// clang-format on
static_assert(sizeof asciiOf == 257, "one look-alike for each of the 256 codes");

// The VT100 line-drawing character for each box and block glyph; 0 for the glyphs it has none for.
// Double lines become single ones, half blocks the whole block, the three shades its checkerboard.
struct LineDrawingGlyph {
    std::uint8_t code;
    char vt100;
};
constexpr LineDrawingGlyph lineDrawingGlyphs[] = {
    {176, 'a'}, {177, 'a'}, {178, 'a'}, {179, 'x'}, {180, 'u'}, {181, 'u'}, {182, 'u'}, {183, 'k'},
    {184, 'k'}, {185, 'u'}, {186, 'x'}, {187, 'k'}, {188, 'j'}, {189, 'j'}, {190, 'j'}, {191, 'k'},
    {192, 'm'}, {193, 'v'}, {194, 'w'}, {195, 't'}, {196, 'q'}, {197, 'n'}, {198, 't'}, {199, 't'},
    {200, 'm'}, {201, 'l'}, {202, 'v'}, {203, 'w'}, {204, 't'}, {205, 'q'}, {206, 'n'}, {207, 'v'},
    {208, 'v'}, {209, 'w'}, {210, 'w'}, {211, 'm'}, {212, 'm'}, {213, 'l'}, {214, 'l'}, {215, 'n'},
    {216, 'n'}, {217, 'j'}, {218, 'l'}, {219, '0'}, {220, '0'}, {221, '0'}, {222, '0'}, {223, '0'},
};

bool narrow = false;
char narrowBytes[256];
bool narrowLineDrawing[256];
std::string enterSet;
std::string leaveSet;
std::string setUpSet;

// The terminal's own character for a VT100 line-drawing character, or 0 when it has none.
char terminalCharacterFor(std::string_view pairs, char vt100) {
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2)
        if (pairs[at] == vt100) return pairs[at + 1];
    return 0;
}

} // namespace

char nearestAscii(std::uint8_t code) { return asciiOf[code]; }

GlyphBytes glyphBytes(std::uint8_t code) {
    if (!narrow) return {cp437Utf8(code), false};
    return {std::string_view(&narrowBytes[code], 1), narrowLineDrawing[code]};
}

std::string_view enterLineDrawing() { return enterSet; }
std::string_view leaveLineDrawing() { return leaveSet; }
std::string_view setUpLineDrawing() { return setUpSet; }

void useNarrowGlyphs(const int (&nativeByte)[256], std::string_view lineDrawingPairs, std::string_view enter,
                     std::string_view leave, std::string_view setUp) {
    narrow = true;
    bool switchable = !enter.empty() && !leave.empty();
    enterSet = switchable ? enter : std::string_view();
    leaveSet = switchable ? leave : std::string_view();
    setUpSet = switchable ? setUp : std::string_view();
    for (int code = 0; code < 256; ++code) {
        bool ascii = code >= 32 && code < 127;
        narrowBytes[code] = ascii ? static_cast<char>(code)
                            : nativeByte[code] >= 0 ? static_cast<char>(nativeByte[code])
                                                    : asciiOf[code];
        narrowLineDrawing[code] = false;
    }
    if (!switchable) return;
    for (const LineDrawingGlyph& glyph : lineDrawingGlyphs) {
        char own = terminalCharacterFor(lineDrawingPairs, glyph.vt100);
        if (own == 0) continue;
        narrowBytes[glyph.code] = own;
        narrowLineDrawing[glyph.code] = true;
    }
}

void useUtf8Glyphs() {
    narrow = false;
    enterSet.clear();
    leaveSet.clear();
    setUpSet.clear();
}

} // namespace platform
