#include "platform/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/glyphs_testing.h"
#include "platform/keydecoder.h"
#include "platform/keys.h"
#include "platform/renderer.h"

namespace {

// xterm's line-drawing pairs and switches, and Latin-1 as the narrow set.
constexpr char xtermPairs[] = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

struct NarrowGlyphs : ::testing::Test {
    int latin1[256];
    void SetUp() override {
        for (int code = 0; code < 256; ++code) {
            char32_t c = platform::cp437ToUnicode(static_cast<std::uint8_t>(code));
            latin1[code] = c < 0x100 ? static_cast<int>(c) : -1;
        }
    }
    void TearDown() override { platform::useUtf8Glyphs(); }
    static std::string bytesOf(std::uint8_t code) { return std::string(platform::glyphBytes(code).bytes); }
};

TEST(Glyphs, Utf8UnlessToldOtherwiseAndAsciiLooksLikeItself) {
    for (int code = 0; code < 256; ++code) {
        auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(platform::glyphBytes(c).bytes, platform::cp437Utf8(c)) << code;
        EXPECT_FALSE(platform::glyphBytes(c).lineDrawing) << code;
        if (code >= 32 && code < 127) {
            EXPECT_EQ(platform::nearestAscii(c), static_cast<char>(code)) << code;
        }
        EXPECT_GE(platform::nearestAscii(c), ' ') << code;
        EXPECT_LT(platform::nearestAscii(c), 127) << code;
    }
    EXPECT_EQ(platform::setUpLineDrawing(), "");
}

TEST_F(NarrowGlyphs, BoxesGoThroughTheLineDrawingSetTheRestInTheSetOrAsAscii) {
    platform::useNarrowGlyphs(latin1, xtermPairs, "\x1b(0", "\x1b(B", "");
    const struct {
        std::uint8_t code;
        const char* bytes;
        bool lineDrawing;
    } cases[] = {
        {'A', "A", false},   {196, "q", true},  {205, "q", true},  {218, "l", true},  {201, "l", true},
        {217, "j", true},    {179, "x", true},  {186, "x", true},  {197, "n", true},  {219, "#", false}, // xterm's pairs have no block
        {177, "a", true},    {130, "\xe9", false}, {156, "\xa3", false}, {225, "\xdf", false},
        {1, "o", false},     {127, "^", false}, {227, "p", false}, {0, " ", false},   {255, "\xa0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytesOf(c.code), c.bytes) << int(c.code);
        EXPECT_EQ(platform::glyphBytes(c.code).lineDrawing, c.lineDrawing) << int(c.code);
    }
}

TEST_F(NarrowGlyphs, WithoutSwitchesOrPairsTheBoxesAreAscii) {
    int none[256];
    for (int& byte : none) byte = -1;
    platform::useNarrowGlyphs(none, "", "", "", "");
    EXPECT_EQ(bytesOf(218), "+");
    EXPECT_EQ(bytesOf(196), "-");
    EXPECT_EQ(bytesOf(205), "=");
    EXPECT_EQ(bytesOf(179), "|");
    EXPECT_EQ(bytesOf(130), "e");
    EXPECT_EQ(bytesOf(219), "#");
    for (int code = 0; code < 256; ++code) EXPECT_FALSE(platform::glyphBytes(static_cast<std::uint8_t>(code)).lineDrawing);
}

// The renderer switches to the set for a run of box glyphs, and is out of it after every drawing.
TEST_F(NarrowGlyphs, TheRendererSwitchesForARunAndLeavesTheSetAtTheEnd) {
    platform::useNarrowGlyphs(latin1, xtermPairs, "\x1b(0", "\x1b(B", "\x1b)0");
    platform::Frame front;
    platform::Screen screen;
    std::string first;
    platform::renderScreen(front, screen, first);
    EXPECT_EQ(first.rfind("\x1b)0\x1b[0m\x1b[H\x1b[J", 0), 0u);
    screen.cells[3][0] = {218, 0x07};
    screen.cells[3][1] = {196, 0x07};
    screen.cells[3][2] = {'x', 0x07};
    screen.cells[3][3] = {191, 0x07};
    screen.cursorRow = 3;
    screen.cursorCol = 4;
    std::string out;
    platform::renderScreen(front, screen, out);
    // From the top left corner, three rows down keeps the column.
    EXPECT_EQ(out, "\x1b[3B\x1b(0lq\x1b(Bx\x1b(0k\x1b(B");
    // An echoed letter is still one byte.
    screen.cells[3][4] = {'e', 0x07};
    screen.cursorCol = 5;
    std::string echo;
    platform::renderScreen(front, screen, echo);
    EXPECT_EQ(echo, "e");
}

// Every drawing of the whole window sets the line-drawing set up again, the closing one too: after a
// stop the shell may have changed it, and the closing screen's boxes would show as letters.
TEST_F(NarrowGlyphs, TheClosingScreenOfAnUnknownFrameSetsTheLineDrawingSetUpFirst) {
    platform::useNarrowGlyphs(latin1, xtermPairs, "\x1b(0", "\x1b(B", "\x1b)0");
    platform::Frame front;
    platform::Screen screen;
    screen.cells[0][0] = {218, 0x07};
    std::string out;
    platform::renderClosingScreen(front, screen, out);
    EXPECT_EQ(out.rfind("\x1b)0\x1b[0m\x1b[H\x1b[J", 0), 0u) << out;
    EXPECT_NE(out.find("\x1b(0l\x1b(B"), std::string::npos) << out;
}

TEST(NarrowInput, BytesFrom128UpAreTheSetsCharacters) {
    int codes[128];
    for (int k = 0; k < 128; ++k) codes[k] = platform::cp437FromUnicode(static_cast<char32_t>(0x80 + k));
    platform::KeyDecoderState state = platform::narrowKeyInput(codes);
    std::vector<int> keys;
    std::string bytes = "a\xe9\xfc\x80\x1b\xe9";
    platform::decodeKeys(state, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), true, keys);
    EXPECT_EQ(keys, (std::vector<int>{'a', 0x82, 0x81, keys::lacking, keys::escape, 0x82})); // U+0080: none of the page
}

} // namespace
