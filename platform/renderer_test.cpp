// The renderer's frames, byte for byte for small changes, and checked against a strict terminal model.
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"

namespace {

using platform::Cell;
using platform::makeAttr;
using platform::screenCols;
using platform::screenRows;

// An exactly 80 by 25 terminal that fails on what a real one would do differently: a glyph written
// at its own pending wrap (it would wrap), a line feed on its last row (it would scroll), and any
// byte sequence the renderer has no business sending, a repeat (CSI b) among them: terminals that
// take an xterm's type repeat only ASCII, or nothing.
struct StrictTerminal {
    char32_t glyph[screenRows][screenCols];
    int attr[screenRows][screenCols];
    int row = 0, col = 0;
    bool pendingWrap = false;
    int pen = -1;
    // Like the Linux console and the emulators that show bright as bold: SGR 90-97 also turn on an
    // intensity that only 22 or 0 turn off, and a dark colour set meanwhile still shows bright.
    bool intensity = false;
    std::string fault;

    StrictTerminal() {
        for (auto& r : glyph)
            for (auto& g : r) g = U'?';
        for (auto& r : attr)
            for (auto& a : r) a = -2;
    }

    static int pcOfSgr(int v) {
        constexpr int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc[v];
    }

    void sgr(const std::vector<int>& params) {
        for (int p : params) {
            if (p == 0) {
                pen = -1;
                intensity = false;
                continue;
            }
            if (p == 22) {
                intensity = false;
                continue;
            }
            if (pen < 0) pen = 0x07; // a reset pen in these tests counts as white on black
            if (p >= 30 && p <= 37) pen = (pen & ~0x0F) | pcOfSgr(p - 30);
            else if (p >= 90 && p <= 97) {
                pen = (pen & ~0x0F) | (8 + pcOfSgr(p - 90));
                intensity = true;
            }
            else if (p >= 40 && p <= 47) pen = (pen & ~0x70) | (pcOfSgr(p - 40) << 4);
            else if (p == 5) pen |= 0x80;
            else if (p == 25) pen &= ~0x80;
            else fault = "SGR " + std::to_string(p);
        }
    }

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size() && fault.empty();) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    fault = "lone escape";
                    return;
                }
                std::size_t j = i + 2;
                std::vector<int> params;
                int value = -1;
                while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
                    if (bytes[j] == ';') {
                        params.push_back(value);
                        value = -1;
                    } else {
                        value = (value < 0 ? 0 : value) * 10 + (bytes[j] - '0');
                    }
                    ++j;
                }
                params.push_back(value);
                if (j >= bytes.size()) {
                    fault = "cut sequence";
                    return;
                }
                char final = bytes[j];
                auto arg = [&](std::size_t k) { return k < params.size() && params[k] > 0 ? params[k] : 1; };
                switch (final) {
                case 'H': row = arg(0) - 1; col = arg(1) - 1; pendingWrap = false; break;
                case 'G': col = arg(0) - 1; pendingWrap = false; break;
                case 'C': col += arg(0); pendingWrap = false; break;
                case 'D': col -= arg(0); pendingWrap = false; break;
                // Up and down keep the column, and a terminal keeps its own idea of a pending wrap
                // there, so the renderer must not rely on either side of it.
                case 'A': row -= arg(0); if (pendingWrap) fault = "vertical step at a pending wrap"; break;
                case 'B': row += arg(0); if (pendingWrap) fault = "vertical step at a pending wrap"; break;
                case 'J':
                    for (int r = 0; r < screenRows; ++r)
                        for (int c = 0; c < screenCols; ++c)
                            if (r > row || (r == row && c >= col)) {
                                glyph[r][c] = U' ';
                                attr[r][c] = -1;
                            }
                    break;
                case 'K':
                    // 0 (or nothing) erases from the cursor to the end of the row, 2 the whole row.
                    if (params[0] > 0 && params[0] != 2) fault = "CSI K other than 0 and 2";
                    for (int c = params[0] == 2 ? 0 : col; c < screenCols; ++c) {
                        glyph[row][c] = U' ';
                        attr[row][c] = pen < 0 ? -1 : pen;
                    }
                    break;
                case 'X':
                    // So many cells from the cursor on, which stays; never past the screen's last
                    // column, beside which a wider window shows the terminal's own background.
                    if (pendingWrap) fault = "erase at a pending wrap";
                    if (col + arg(0) > screenCols) fault = "erase past the screen's edge";
                    for (int c = col; c < col + arg(0) && c < screenCols; ++c) {
                        glyph[row][c] = U' ';
                        attr[row][c] = pen < 0 ? -1 : pen;
                    }
                    break;
                case 'm': {
                    std::vector<int> ps;
                    for (int p : params) ps.push_back(p < 0 ? 0 : p);
                    sgr(ps);
                    break;
                }
                default: fault = std::string("CSI ") + final;
                }
                if (row < 0 || row >= screenRows || col < 0 || col >= screenCols) fault = "moved off the screen";
                i = j + 1;
            } else if (b == '\r') {
                col = 0;
                pendingWrap = false;
                ++i;
            } else if (b == '\n') {
                if (row == screenRows - 1) fault = "line feed on the last row scrolls";
                ++row;
                ++i;
            } else if (b < 0x20 || b == 0x7f) {
                fault = "control byte " + std::to_string(b);
            } else {
                std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
                char32_t c = length == 1 ? b : b & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
                if (pendingWrap) {
                    fault = "glyph at the terminal's pending wrap";
                    return;
                }
                glyph[row][col] = c;
                attr[row][col] = pen < 0 ? pen : pen | (intensity ? 0x08 : 0);
                if (col == screenCols - 1) pendingWrap = true;
                else ++col;
                i += length;
            }
        }
    }

    // "" when the terminal shows the screen, else the first difference.
    std::string differenceFrom(const platform::Screen& screen) const {
        if (!fault.empty()) return fault;
        for (int r = 0; r < screenRows; ++r)
            for (int c = 0; c < screenCols; ++c) {
                const Cell& cell = screen.cells[r][c];
                if (glyph[r][c] != platform::cp437ToUnicode(cell.code) || attr[r][c] != cell.attr)
                    return "cell " + std::to_string(r) + "," + std::to_string(c);
            }
        int expectedCol = screen.cursorCol < screenCols ? screen.cursorCol : screenCols - 1;
        if (row != screen.cursorRow || col != expectedCol)
            return "cursor at " + std::to_string(row) + "," + std::to_string(col);
        return "";
    }
};

struct RendererTest : ::testing::Test {
    void TearDown() override { platform::useTerminalAbilities(false); }
    platform::Frame front;
    platform::Screen screen;
    StrictTerminal terminal;

    std::string render() {
        std::string out;
        platform::renderScreen(front, screen, out);
        terminal.feed(out);
        return out;
    }
    void put(int row, int col, char code, std::uint8_t attr = 0x07) {
        screen.cells[row][col] = Cell{static_cast<std::uint8_t>(code), attr};
    }
    void cursor(int row, int col) {
        screen.cursorRow = row;
        screen.cursorCol = col;
    }
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
    std::string expected = "\x1b[0m\x1b[H\x1b[J\x1b[0;37;40m";
    for (int row = 0; row < screenRows; ++row) expected += std::string(screenCols, ' ') + (row < 24 ? "\r\n" : "");
    expected += "\x1b[H";
    EXPECT_EQ(render(), expected);
    EXPECT_EQ(terminal.differenceFrom(screen), "");
    EXPECT_EQ(render(), ""); // nothing changed, nothing sent
}

TEST_F(RendererTest, SmallChangesByteForByte) {
    render();
    cursor(9, 19);
    EXPECT_EQ(render(), "\x1b[10;20H");
    // An echoed character where the cursor is: the glyph alone.
    put(9, 19, 'a');
    cursor(9, 20);
    EXPECT_EQ(render(), "a");
    // In a new attribute: the SGR for what changed, then the glyph.
    put(9, 20, 'b', makeAttr(0, 7));
    cursor(9, 21);
    EXPECT_EQ(render(), "\x1b[30;47mb");
    put(9, 21, 'c', makeAttr(0, 7));
    cursor(9, 22);
    EXPECT_EQ(render(), "c"); // the attribute is kept, no SGR again
    // A box glyph elsewhere, by six rows up and a carriage return, and the cursor back.
    put(3, 0, static_cast<char>(218), makeAttr(0, 7));
    EXPECT_EQ(render(), "\x1b[6A\r\xe2\x94\x8c\x1b[10;23H");
    // Blink on and a bright colour, then only the blink off.
    put(0, 5, 'Z', makeAttr(14, 1, true));
    put(0, 6, 'Z', makeAttr(14, 1));
    EXPECT_EQ(render(), "\x1b[1;6H\x1b[5;93;44mZ\x1b[25mZ\x1b[10;23H");
    // From bright to dark: the intensity ended first, for terminals that show bright as bold.
    put(0, 7, 'Z', makeAttr(6, 1));
    EXPECT_EQ(render(), "\x1b[1;8H\x1b[22;33mZ\x1b[10;23H");
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

// Every attribute after every other, on a terminal that shows bright as bold: each cell shows its own
// colours, so a bright foreground or a blink never runs on into a cell that lacks it.
TEST_F(RendererTest, EveryBrightOrBlinkingRunIsEndedBeforeACellWithoutIt) {
    render();
    int col = 0;
    int row = 0;
    for (int from = 0; from < 256; from += 3)
        for (int to = 0; to < 256; to += 5) {
            put(row, col, 'a', static_cast<std::uint8_t>(from));
            put(row, col + 1, 'b', static_cast<std::uint8_t>(to));
            col += 2;
            if (col >= screenCols) {
                col = 0;
                if (++row == screenRows) {
                    row = 0;
                    render();
                    ASSERT_EQ(terminal.differenceFrom(screen), "") << from << " to " << to;
                }
            }
        }
    render();
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

TEST_F(RendererTest, ShortGapsAreRewrittenOrSkipped) {
    render();
    put(5, 10, 'x');
    put(5, 12, 'y'); // one unchanged blank between, same attribute: written again
    put(5, 40, 'z'); // far: a column move
    cursor(5, 41);
    EXPECT_EQ(render(), "\x1b[6;11Hx y\x1b[41Gz");
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

TEST_F(RendererTest, TheLastColumnAndTheBottomRightCellNeverWrapOrScroll) {
    render();
    put(9, 79, 'x');
    cursor(9, 80); // pending wrap: shown in the last column
    EXPECT_EQ(render(), "\x1b[10;80Hx\x1b[80G");
    put(10, 0, 'y');
    cursor(10, 1);
    EXPECT_EQ(render(), "\r\ny");
    put(24, 79, 'Z');
    put(24, 78, 'Y');
    cursor(24, 80);
    EXPECT_EQ(render(), "\x1b[25;79HYZ\x1b[80G");
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

TEST_F(RendererTest, InvalidatingRedrawsWhole) {
    put(2, 2, 'q', makeAttr(4, 7));
    render();
    std::string again;
    platform::invalidateFrame(front);
    platform::renderScreen(front, screen, again);
    EXPECT_EQ(again.rfind("\x1b[0m\x1b[H\x1b[J", 0), 0u);
    EXPECT_GT(again.size(), 2000u);
    std::string notice;
    platform::renderTooSmall(front, "probe", 20, 60, notice);
    EXPECT_NE(notice.find("probe needs 80 columns and 25 rows"), std::string::npos);
    EXPECT_NE(notice.find("this window has 60 columns and 20 rows"), std::string::npos);
    StrictTerminal fresh;
    std::string redraw;
    platform::renderScreen(front, screen, redraw);
    fresh.feed(redraw);
    EXPECT_EQ(fresh.differenceFrom(screen), "");
}

// What a terminal type may be known to do; every drawing must come out the same on each.
struct Abilities {
    const char* name;
    bool backgroundErase;
};

constexpr Abilities everyAbilities[] = {{"plain", false}, {"erasesInBackground", true}};

struct RendererOn : RendererTest, ::testing::WithParamInterface<Abilities> {
    void SetUp() override { platform::useTerminalAbilities(GetParam().backgroundErase); }
};

TEST_P(RendererOn, RandomChangesAlwaysLeaveTheTerminalShowingTheScreen) {
    std::mt19937 random(437);
    render();
    for (int round = 0; round < 300; ++round) {
        int changes = static_cast<int>(random() % 40);
        for (int k = 0; k < changes; ++k) {
            int row = static_cast<int>(random() % screenRows);
            int col = static_cast<int>(random() % 8 < 3 ? screenCols - 1 - random() % 3 : random() % screenCols);
            auto code = static_cast<std::uint8_t>(random() % 256);
            auto attr = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : 0x70);
            screen.cells[row][col] = Cell{code, attr};
        }
        cursor(static_cast<int>(random() % screenRows), static_cast<int>(random() % (screenCols + 1)));
        render();
        ASSERT_EQ(terminal.differenceFrom(screen), "") << "round " << round;
    }
}

// Runs of one cell and rows that end in blanks, anywhere and of any length, the last column included.
TEST_P(RendererOn, RandomRunsAndBlankTailsLeaveTheTerminalShowingTheScreen) {
    std::mt19937 random(196);
    render();
    constexpr std::uint8_t codes[] = {' ', 196, 'x', 0, 255, 205};
    for (int round = 0; round < 400; ++round) {
        int runs = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < runs; ++k) {
            int row = static_cast<int>(random() % screenRows);
            int col = static_cast<int>(random() % screenCols);
            int length = static_cast<int>(random() % 2 ? random() % 6 : random() % 90);
            Cell cell{codes[random() % std::size(codes)],
                      static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 256 : 0x70)};
            for (int c = col; c < screenCols && c < col + length; ++c) screen.cells[row][c] = cell;
        }
        cursor(static_cast<int>(random() % screenRows), static_cast<int>(random() % (screenCols + 1)));
        render();
        ASSERT_EQ(terminal.differenceFrom(screen), "") << "round " << round;
    }
}

TEST_P(RendererOn, AnEchoedCharacterIsOneByteAndAWholeDrawingGoesCellByCell) {
    std::string plain;
    {
        platform::useTerminalAbilities(false);
        platform::Frame fresh;
        platform::renderScreen(fresh, screen, plain);
        platform::useTerminalAbilities(GetParam().backgroundErase);
    }
    EXPECT_EQ(render(), plain);
    cursor(4, 10);
    render();
    put(4, 10, 'a');
    cursor(4, 11);
    EXPECT_EQ(render(), "a");
}

std::string abilitiesName(const ::testing::TestParamInfo<Abilities>& info) { return info.param.name; }
void PrintTo(const Abilities& a, std::ostream* out) { *out << a.name; }

INSTANTIATE_TEST_SUITE_P(Terminals, RendererOn, ::testing::ValuesIn(everyAbilities), abilitiesName);

// Moves that step down or up and then along the row, where that is shorter than the full address.
TEST_F(RendererTest, StepsBetweenRowsAreChosenByCost) {
    render();
    put(9, 73, 'a', makeAttr(0, 7));
    put(10, 9, 'b', makeAttr(0, 7));   // the next row's box side: a line end, then nine right
    put(13, 9, 'c', makeAttr(0, 7));   // three rows down in the column it left: down alone
    put(11, 9, 'd', makeAttr(0, 7));   // two rows up
    cursor(11, 10);
    // Rows are drawn top to bottom, so 'd' comes before 'c'.
    EXPECT_EQ(render(), "\x1b[10;74H\x1b[30;47ma\r\n\x1b[9Cb\r\n\x1b[9Cd\x1b[2B\x1b[Dc\x1b[2A");
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

struct RunCase {
    const char* name;
    bool backgroundErase;
    int from;        // the run covers columns from to to of row 5, in black on white
    int to;
    std::uint8_t code;
    std::string bytes; // after the cursor move to the run's start and the SGR
};

// count copies of a glyph's bytes.
std::string times(int count, std::string_view glyph) {
    std::string bytes;
    for (int k = 0; k < count; ++k) bytes += glyph;
    return bytes;
}

class RendererRuns : public RendererTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RendererRuns, ARunOfOneCellByItsCheapestForm) {
    const RunCase& c = GetParam();
    for (int col = 0; col < screenCols; ++col) put(5, col, ' ', makeAttr(0, 0));
    render();
    platform::useTerminalAbilities(c.backgroundErase);
    for (int col = c.from; col <= c.to; ++col) put(5, col, static_cast<char>(c.code), makeAttr(0, 7));
    cursor(5, c.from);
    // A move to the run's start, then its attribute, then the run.
    const std::string bytes = render();
    const std::string pen = "\x1b[30;47m";
    const std::size_t at = bytes.find(pen);
    ASSERT_NE(at, std::string::npos) << ::testing::PrintToString(bytes);
    EXPECT_EQ(bytes.substr(0, at).find_first_of(" x\xe2"), std::string::npos) << ::testing::PrintToString(bytes);
    const std::string prefix = bytes.substr(0, at + pen.size());
    ASSERT_EQ(bytes.rfind(prefix + c.bytes, 0), 0u) << ::testing::PrintToString(bytes);
    // What follows is only the cursor's way back to the run's start: no cell is drawn again.
    const std::string rest = bytes.substr(prefix.size() + c.bytes.size());
    EXPECT_EQ(rest.find_first_of(" x\xe2"), std::string::npos) << bytes;
    EXPECT_EQ(terminal.differenceFrom(screen), "");
}

std::string runName(const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; }
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cells, RendererRuns,
    ::testing::Values(
        // A rule goes glyph by glyph, also where the erase is known: never a repeat.
        RunCase{"ruleGlyphByGlyph", false, 10, 13, 196, times(4, "\xe2\x94\x80")},
        RunCase{"theChartsRuleGlyphByGlyphWhereTheTerminalErases", true, 10, 72, 196, times(63, "\xe2\x94\x80")},
        RunCase{"aWholeRowOfLettersIsPlain", true, 0, 79, 'x', std::string(80, 'x')},
        RunCase{"blankTailErasedAsFarAsTheScreenReaches", true, 40, 79, ' ', "\x1b[40X"},
        RunCase{"blankTailWithoutBceIsWrittenOut", false, 76, 79, ' ', "    "},
        RunCase{"threeBlanksAreShorterThanAnErase", true, 77, 79, ' ', "   "},
        RunCase{"blanksBeforeTheEndAreNotErased", true, 40, 70, ' ', std::string(31, ' ')}),
    runName);

TEST_F(RendererTest, AnEchoedCharacterCostsAtMost16Bytes) {
    std::mt19937 random(80);
    for (int row = 0; row < screenRows; ++row)
        for (int col = 0; col < screenCols; ++col) put(row, col, ' ', makeAttr(0, 7));
    render();
    for (int round = 0; round < 500; ++round) {
        // The cursor somewhere, as an entry leaves it; then one character typed there.
        int row = static_cast<int>(random() % 23);
        int col = static_cast<int>(random() % (screenCols + 1));
        cursor(row, col);
        render();
        if (col == screenCols) {
            ++row;
            col = 0;
        }
        auto attr = static_cast<std::uint8_t>(random() % 3 == 0 ? makeAttr(2, 7) : makeAttr(0, 7));
        put(row, col, static_cast<char>(random() % 2 ? 'A' + random() % 26 : 179), attr);
        cursor(row, col + 1);
        std::string bytes = render();
        ASSERT_LE(bytes.size(), 16u) << "round " << round;
        ASSERT_EQ(terminal.differenceFrom(screen), "") << "round " << round;
    }
}

// The last drawing: blank rows on black become the terminal's own blanks (attribute -1 here), the rest
// stays as drawn, whether the terminal's content was known or not.
TEST_F(RendererTest, TheClosingScreenLeavesBlankRowsInTheTerminalsOwnColours) {
    for (bool known : {true, false}) {
        front = {};
        screen = {};
        terminal = {};
        for (int col = 0; col < screenCols; ++col) put(3, col, ' ', makeAttr(0, 7)); // blanks on white stay
        put(5, 2, 'x', makeAttr(14, 1));
        put(7, 0, 0, makeAttr(7, 0, true));                                          // a blinking blank stays
        put(9, 0, static_cast<char>(255), makeAttr(15, 0));                          // a blank of another kind goes
        cursor(5, 3);
        if (known) render();
        std::string out;
        platform::renderClosingScreen(front, screen, out);
        terminal.feed(out);
        ASSERT_EQ(terminal.fault, "");
        for (int row = 0; row < screenRows; ++row)
            for (int col = 0; col < screenCols; ++col) {
                bool kept = row == 3 || row == 5 || row == 7;
                int expected = kept ? screen.cells[row][col].attr : -1;
                ASSERT_EQ(terminal.attr[row][col], expected) << known << " " << row << "," << col;
                ASSERT_EQ(terminal.glyph[row][col], kept ? platform::cp437ToUnicode(screen.cells[row][col].code) : U' ');
            }
        EXPECT_EQ(terminal.row, 5);
        EXPECT_EQ(terminal.col, 3);
        // Nothing left to draw afterwards.
        std::string again;
        platform::renderScreen(front, screen, again);
        EXPECT_EQ(again, "");
    }
}

TEST(RendererColours, PcColoursAsSgr) {
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(platform::sgrForeground(pc), foreground[pc]) << pc;
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(platform::sgrBackground(pc), background[pc]) << pc;
}

} // namespace
