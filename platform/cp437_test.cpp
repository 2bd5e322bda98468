// Code page 437 as the terminal shows it and as typed text comes back.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An independent UTF-8 reader, so the table's encoding is checked against something else.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string glyphsOf(int first, int last) {
    std::string text;
    for (int code = first; code <= last; ++code) text += platform::cp437Utf8(static_cast<std::uint8_t>(code));
    return text;
}

TEST(Cp437, ShowsControlCodesAsTheirPictures) {
    EXPECT_EQ(glyphsOf(1, 31), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    EXPECT_EQ(glyphsOf(127, 127), "⌂");
}

TEST(Cp437, ShowsTheUpperHalfAsThePcDoes) {
    EXPECT_EQ(glyphsOf(128, 175), "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»");
    EXPECT_EQ(glyphsOf(176, 223), "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    EXPECT_EQ(glyphsOf(224, 254), "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■");
}

TEST(Cp437, KeepsAsciiAndShowsZeroAnd255Blank) {
    EXPECT_EQ(glyphsOf(32, 126),
              " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    EXPECT_EQ(platform::cp437ToUnicode(0), U' ');
    EXPECT_EQ(platform::cp437ToUnicode(255), U'\u00A0');
}

TEST(Cp437, Utf8AgreesWithTheCodePointForEveryCode) {
    for (int code = 0; code < 256; ++code) {
        auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(decodeUtf8(platform::cp437Utf8(c)), std::u32string(1, platform::cp437ToUnicode(c))) << code;
    }
}

TEST(Cp437, TypedGlyphsComeBackAsTheirCodes) {
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(platform::cp437FromUnicode(platform::cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
    struct Case {
        char32_t typed;
        int code;
    };
    const Case cases[] = {
        {U' ', 32},      {U'\u00A0', 255}, {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2126', 0xEA},
        {U'\u20AC', -1}, {U'\u0100', -1},  {U'\u0000', -1},   {U'\U0001F600', -1},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cp437FromUnicode(c.typed), c.code) << std::hex << static_cast<unsigned>(c.typed);
}

// A system's text on the screen: characters to their codes, those the page lacks as "?", and bytes
// that are no UTF-8 (a cut character, an overlong form, a surrogate) each kept as the code it is.
TEST(Cp437, SystemTextBecomesTheScreensCodes) {
    struct Case {
        std::string text;
        std::string codes;
    };
    const Case cases[] = {
        {"./card.txt", "./card.txt"},
        {"/home/jos\u00e9/caf\u00e9", "/home/jos\x82/caf\x82"},
        {"\u00bd \u2500\u2019\u20ac", "\xab \xc4??"},
        {"\U0001F600!", "?!"},
        {"jos\xc3", "jos\xc3"},
        {"\xc0\xaf\xed\xa0\x80", "\xc0\xaf\xed\xa0\x80"},
        {"\xe2\x94", "\xe2\x94"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cp437FromUtf8(c.text), c.codes) << c.text;
}

// Every accented letter of the page is made by exactly one letter and combining mark (æ, Æ and the
// currency signs among them have none), and nothing else makes a character of the page.
TEST(Cp437, EachAccentedLetterOfThePageComesFromOneLetterAndMark) {
    int madeBy[256] = {};
    for (char32_t letter = 0; letter < 128; ++letter)
        for (char32_t mark = 0x300; mark < 0x370; ++mark) {
            int code = platform::cp437Composed(letter, mark);
            if (code < 0) continue;
            ++madeBy[code];
            EXPECT_TRUE(platform::takesMark(letter)) << static_cast<char>(letter);
        }
    for (int code = 0; code < 256; ++code) {
        const bool accented = (code >= 128 && code <= 144) || (code >= 147 && code <= 154) || (code >= 160 && code <= 165);
        EXPECT_EQ(madeBy[code], accented ? 1 : 0) << code;
    }
    EXPECT_EQ(platform::cp437Composed(U'e', U'\u0301'), 130);  // é
    EXPECT_EQ(platform::cp437Composed(U'C', U'\u0327'), 128);  // Ç
    EXPECT_EQ(platform::cp437Composed(U'E', U'\u0300'), -1);   // È: not on the page
    EXPECT_EQ(platform::cp437Composed(U'\u00E9', U'\u0301'), -1);
    EXPECT_FALSE(platform::takesMark(U'x'));
    EXPECT_FALSE(platform::takesMark(U'1'));
}

} // namespace
