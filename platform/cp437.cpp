/*
 * Maps between code page 437 bytes and Unicode, with one table of 256 code points as the source
 * for both directions. The UTF-8 form of each glyph and a sorted reverse table are derived from it
 * at compile time, so lookups only read constants and need no setup call. Text coming in is cut
 * into characters by a strict UTF-8 decoder, and each code point is then found by binary search.
 * Letter and mark pairs are first composed to one code point and go through that same search.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// clang-format off
constexpr char32_t glyphs[256] = {
    // 0-31: the PC shows the control codes as pictures; 0 is blank.
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 32-127: ASCII, and the house for 127.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 128-175: accented letters, currency, punctuation.
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176-223: shades, box drawing, blocks.
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224-255: Greek letters and mathematics; 255 is a blank (no-break space).
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// Look-alike characters a keyboard or a paste may bring for a glyph the page has.
struct Alias {
    char32_t codePoint;
    // Two entries may share a code, as U+00DF and U+03B2 both give 0xE1, but no two may share a
    // code point.
    std::uint8_t code;
};
constexpr Alias aliases[] = {
    {U'\u03B2', 0xE1}, // Greek beta for the sharp s
    {U'\u03BC', 0xE6}, // Greek mu for the micro sign
    {U'\u2126', 0xEA}, // ohm sign for omega
};

// The bytes carry no terminating zero, since a three-byte glyph fills the array; size must go with
// them.
struct Utf8Glyph {
    char bytes[3];
    std::uint8_t size;
};

// Handles code points below U+10000 only, which covers all of glyphs; a higher one would need a
// fourth byte. For example U+263A gives 0x2, 0x18 and 0x3A as its bit groups, hence the bytes E2
// 98 BA.
constexpr Utf8Glyph encode(char32_t c) {
    if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
    if (c < 0x800)
        return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

constexpr std::array<Utf8Glyph, 256> utf8Table = [] {
    std::array<Utf8Glyph, 256> table{};
    for (int code = 0; code < 256; ++code) table[code] = encode(glyphs[code]);
    return table;
}();

// Codes 1 to 255 plus the aliases. It must equal the number of entries filled in below, or spare
// zero entries would be sorted in as well.
constexpr std::size_t reverseSize = 255 + std::size(aliases);

// Every code but 0 by its code point, sorted for a binary search.
constexpr std::array<Alias, reverseSize> reverseTable = [] {
    std::array<Alias, reverseSize> table{};
    std::size_t at = 0;
    // Code 0 is left out because its glyph is U+0020, which belongs to code 32; with both in, the
    // search could not tell them apart.
    for (int code = 1; code < 256; ++code) table[at++] = {glyphs[code], static_cast<std::uint8_t>(code)};
    for (const auto& alias : aliases) table[at++] = alias;
    std::sort(table.begin(), table.end(), [](const Alias& a, const Alias& b) { return a.codePoint < b.codePoint; });
    return table;
}();

// Comparing neighbours is enough because the table is sorted. An alias for a code point already in
// glyphs stops the build here.
static_assert(std::adjacent_find(reverseTable.begin(), reverseTable.end(), [](const Alias& a, const Alias& b) {
                  return a.codePoint == b.codePoint;
              }) == reverseTable.end(),
              "every glyph stands for one code");

// A letter and a combining mark typed after it that make one character of the page: the canonical
// compositions whose result the page has, and no others.
struct Composition {
    char32_t base;
    char32_t mark;
    char32_t composed;
};
constexpr char32_t grave = U'\u0300', acute = U'\u0301', circumflex = U'\u0302', tilde = U'\u0303',
                   diaeresis = U'\u0308', ring = U'\u030A', cedilla = U'\u0327';
// Each composed character must also be in glyphs; otherwise takesMark would accept the letter
// while cp437Composed returned -1 for the pair.
constexpr Composition compositions[] = {
    {U'a', grave, U'\u00E0'},      {U'a', acute, U'\u00E1'},     {U'a', circumflex, U'\u00E2'},
    {U'a', diaeresis, U'\u00E4'},  {U'a', ring, U'\u00E5'},      {U'A', diaeresis, U'\u00C4'},
    {U'A', ring, U'\u00C5'},       {U'c', cedilla, U'\u00E7'},   {U'C', cedilla, U'\u00C7'},
    {U'e', grave, U'\u00E8'},      {U'e', acute, U'\u00E9'},     {U'e', circumflex, U'\u00EA'},
    {U'e', diaeresis, U'\u00EB'},  {U'E', acute, U'\u00C9'},     {U'i', grave, U'\u00EC'},
    {U'i', acute, U'\u00ED'},      {U'i', circumflex, U'\u00EE'}, {U'i', diaeresis, U'\u00EF'},
    {U'n', tilde, U'\u00F1'},      {U'N', tilde, U'\u00D1'},     {U'o', grave, U'\u00F2'},
    {U'o', acute, U'\u00F3'},      {U'o', circumflex, U'\u00F4'}, {U'o', diaeresis, U'\u00F6'},
    {U'O', diaeresis, U'\u00D6'},  {U'u', grave, U'\u00F9'},     {U'u', acute, U'\u00FA'},
    {U'u', circumflex, U'\u00FB'}, {U'u', diaeresis, U'\u00FC'}, {U'U', diaeresis, U'\u00DC'},
    {U'y', diaeresis, U'\u00FF'},
};

} // namespace

// Finds the pair, then takes the code from the reverse table, so no code numbers are repeated in
// compositions. For example n and U+0303 give U+00F1, which is code 164.
int cp437Composed(char32_t base, char32_t mark) {
    for (const Composition& c : compositions)
        if (c.base == base && c.mark == mark) return cp437FromUnicode(c.composed);
    return -1;
}

// Tells only that some mark fits: E is true because of the acute, yet E with a grave still gives
// -1 from cp437Composed.
bool takesMark(char32_t base) {
    for (const Composition& c : compositions)
        if (c.base == base) return true;
    return false;
}

char32_t cp437ToUnicode(std::uint8_t code) { return glyphs[code]; }

// The view points into the static table, so it stays valid for the whole run of the program.
std::string_view cp437Utf8(std::uint8_t code) {
    const Utf8Glyph& glyph = utf8Table[code];
    return {glyph.bytes, glyph.size};
}

int cp437FromUnicode(char32_t codePoint) {
    auto found = std::lower_bound(reverseTable.begin(), reverseTable.end(), codePoint,
                                  [](const Alias& entry, char32_t c) { return entry.codePoint < c; });
    // The search stops at the first entry not below the code point, which may be a different one:
    // U+20AC lands on U+2126 and must be refused.
    if (found == reverseTable.end() || found->codePoint != codePoint) return -1;
    return found->code;
}

Utf8Character firstUtf8Character(std::string_view text) {
    // Length 0 marks failure, not code point 0: a zero byte in the text is a whole character of
    // length 1.
    if (text.empty()) return {0, 0};
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    // Continuation bytes 80 to BF cannot lead. C0 and C1 could only start overlong forms, and F5
    // upwards would lie beyond U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                               : 0;
    if (length == 0 || text.size() < length) return {0, 0};
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3 A9 that
    // leaves 3, and the loop makes 3 * 64 + 0x29 = 0xE9.
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) return {0, 0};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The lead byte alone does not rule these out: E0 80 80 is an overlong zero, ED A0 80 a
    // surrogate, and F4 90 80 80 is U+110000.
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {0, 0};
    return {codePoint, length};
}

std::string cp437FromUtf8(std::string_view text) {
    std::string codes;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = firstUtf8Character(text.substr(at));
        if (character.length == 0) {
            // Stepping a single byte lets decoding pick up again at the next one, so a damaged
            // character does not swallow the good text after it.
            codes += text[at++];
            continue;
        }
        const int code = cp437FromUnicode(character.codePoint);
        // The test is made on the int, since a code from 128 up may turn negative once it is a
        // char. Control characters such as a newline have no entry under their own code point and
        // become question marks too.
        codes += code < 0 ? '?' : static_cast<char>(code);
        at += character.length;
    }
    return codes;
}

} // namespace platform
