// The calculator on a real terminal: build/vorlanx in a pty, its screen read back cell by cell as a
// terminal shows it. Rows and columns count from 0 here; the calculator's own count from 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <string>
#include <string_view>
#include <vector>

#include "testsupport/calculatordialog.h"
#include "testsupport/pty_session.h"
#include "testsupport/utf8.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";

// Whether the bytes hold an erase of characters, CSI digits X.
// Whether the bytes hold a CSI with a count and this final byte.
bool hasCountedSequence(std::string_view bytes, char final) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        if (end < bytes.size() && bytes[end] == final) return true;
    }
    return false;
}

// A character erase, ECH.
bool hasCharacterErase(std::string_view bytes) { return hasCountedSequence(bytes, 'X'); }

constexpr int black = 0;
constexpr int blue = 1;
constexpr int red = 4;
constexpr int white = 7;
constexpr int yellow = 14;

// The rows the calculator clears and scrolls; its row 25 lies outside them.
constexpr int scrollingRows = 24;

bool blankFrom(const testsupport::PtySession& term, int row, int fromCol, int toCol) {
    for (int col = fromCol; col < toCol; ++col)
        if (term.glyph(row, col) != U' ') return false;
    return true;
}

bool rowBlank(const testsupport::PtySession& term, int row) { return blankFrom(term, row, 0, term.cols()); }

// A text at its place, glyph for glyph.
std::string textAt(const testsupport::PtySession& term, int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length && c < term.cols(); ++c) text += testsupport::utf8Of(term.glyph(row, c));
    return text;
}

struct CalculatorTest : ::testing::Test {
    testsupport::PtySession term;

    void startAtTitle() {
        ASSERT_TRUE(term.start(vorlanx));
        ASSERT_TRUE(term.waitForText("Do you need instructions (Y/N) ? ")) << term.screenText();
    }

    // The title screen as the terminal shows it, with reply typed after its question so far.
    void expectTitleScreen(std::string_view reply) {
        struct Fixed {
            int row;
            int col;
            std::string_view text;
        };
        const Fixed fixedTexts[] = {
            {3, 23, "VORLANX  V 2.0"},
            {13, 4, "Your comments and / or suggestions regarding the functioning of this"},
            {21, 9, "Do you need instructions (Y/N) ? "},
        };
        // The attribution block, the notice and the credits are the program's own words: only
        // where they start is fixed.
        struct Own {
            int row;
            int col;
        };
        const Own ownTexts[] = {{5, 27}, {7, 27}, {8, 27}, {9, 27}, {14, 4}, {15, 4}, {17, 4}, {18, 4}, {19, 4}};
        const int blankRows[] = {0, 1, 2, 4, 6, 10, 12, 16, 20, 22, 23};

        for (const Fixed& fixed : fixedTexts) {
            const int length = static_cast<int>(fixed.text.size());
            EXPECT_EQ(textAt(term, fixed.row, fixed.col, length), fixed.text) << "row " << fixed.row;
            EXPECT_TRUE(blankFrom(term, fixed.row, 0, fixed.col)) << term.rowText(fixed.row);
            if (fixed.row != 21) {
                EXPECT_TRUE(blankFrom(term, fixed.row, fixed.col + length, term.cols())) << term.rowText(fixed.row);
            }
        }
        const int replyCol = 9 + 33;
        EXPECT_EQ(textAt(term, 21, replyCol, static_cast<int>(reply.size())), reply);
        EXPECT_TRUE(blankFrom(term, 21, replyCol + static_cast<int>(reply.size()), term.cols())) << term.rowText(21);
        for (const Own& own : ownTexts) {
            EXPECT_TRUE(blankFrom(term, own.row, 0, own.col)) << "row " << own.row << ": " << term.rowText(own.row);
            EXPECT_NE(term.glyph(own.row, own.col), U' ') << "row " << own.row << ": " << term.rowText(own.row);
        }
        // The notice line: 36 characters from column 22.
        EXPECT_TRUE(blankFrom(term, 11, 0, 21)) << term.rowText(11);
        EXPECT_TRUE(blankFrom(term, 11, 21 + 36, term.cols())) << term.rowText(11);
        EXPECT_FALSE(blankFrom(term, 11, 21, 21 + 36)) << term.rowText(11);
        for (int row : blankRows) EXPECT_TRUE(rowBlank(term, row)) << "row " << row << ": " << term.rowText(row);

        for (int row = 0; row < scrollingRows; ++row)
            for (int col = 0; col < term.cols(); ++col) {
                ASSERT_EQ(term.foreground(row, col), white) << row << "," << col;
                ASSERT_EQ(term.background(row, col), black) << row << "," << col;
                ASSERT_FALSE(term.blink(row, col)) << row << "," << col;
            }
        EXPECT_TRUE(term.cursorVisible());
        EXPECT_EQ(term.cursorRow(), 21);
        EXPECT_EQ(term.cursorCol(), replyCol + static_cast<int>(reply.size()));
    }

    // The tty's modes as they were, the cursor shown and the colours back to the terminal's own.
    void expectTerminalRestored() {
        EXPECT_EQ(term.termiosChanges(), "");
        EXPECT_FALSE(term.pasteMarksAsked());
        EXPECT_TRUE(term.cursorVisible());
        EXPECT_EQ(term.penForeground(), -1);
        EXPECT_EQ(term.penBackground(), -1);
    }

    // The key that ends the run-time failure report: its wait empties the keyboard first, so a key
    // can be lost if it comes too early; it is sent again until the program ends.
    bool pressKeyUntilEnd() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            term.send("x");
            if (term.waitExit(250)) return true;
        }
        return false;
    }
};

// The terminal as the program's last drawing left it: all it sent before showing the cursor again on
// its way out (after which the cursor goes below the screen), replayed into a fresh 80x25 terminal.
struct LastDrawing {
    VTerm* vt = nullptr;
    VTermScreen* vs = nullptr;
    bool complete = false;

    explicit LastDrawing(const std::string& output) {
        vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        vs = vterm_obtain_screen(vt);
        vterm_screen_reset(vs, 1);
        const std::size_t restore = output.rfind("\x1b[?25h");
        complete = restore != std::string::npos;
        if (complete) vterm_input_write(vt, output.data(), restore);
    }
    ~LastDrawing() { vterm_free(vt); }
    LastDrawing(const LastDrawing&) = delete;
    LastDrawing& operator=(const LastDrawing&) = delete;

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell content{};
        vterm_screen_get_cell(vs, VTermPos{row, col}, &content);
        return content;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    }
};

// A blank in the terminal's own colours, as the exit clear leaves them so a light theme stays light.
bool defaultColourBlank(const VTermScreenCell& cell) {
    const bool blank = cell.chars[0] == 0 || cell.chars[0] == U' ';
    return blank && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

// ---- Title screen ----

TEST_F(CalculatorTest, TitleScreenShowsItsTextsWhiteOnBlackWithTheCursorAfterTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(startAtTitle());
    ASSERT_TRUE(term.waitIdle());
    expectTitleScreen("");
}

// ---- Ways out ----

TEST_F(CalculatorTest, NormalEndLeavesABlankScreenInTheTerminalsOwnColoursAndTheTerminalAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startAtTitle());
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    // Seven empty entries: the blank-values check refuses the pass.
    term.send(dialog::blankEntries());
    ASSERT_TRUE(term.waitForTextAt(9, 9, "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH BLANK VALUES IN ")) << term.screenText();
    ASSERT_TRUE(term.waitForTextAt(22, 9, "Another bullet  ? ")) << term.screenText();
    term.send("\r"); // an empty reply is not Y
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    expectTerminalRestored();

    LastDrawing last(term.output());
    ASSERT_TRUE(last.complete);
    for (int row = 0; row < scrollingRows; ++row)
        for (int col = 0; col < 80; ++col) ASSERT_TRUE(defaultColourBlank(last.cell(row, col))) << row << "," << col;
    EXPECT_EQ(last.cursor().row, 0);
    EXPECT_EQ(last.cursor().col, 0);
    // The terminal shows that screen as it is, and the shell's prompt comes at its top left.
    for (int row = 0; row < scrollingRows; ++row) EXPECT_TRUE(rowBlank(term, row)) << term.rowText(row);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            ASSERT_EQ(term.foreground(row, col), -1) << row << "," << col;
            ASSERT_EQ(term.background(row, col), -1) << row << "," << col;
        }
    EXPECT_EQ(term.cursorRow(), 0);
    EXPECT_EQ(term.cursorCol(), 0);
}

TEST_F(CalculatorTest, CtrlCInAnEntryShowsBreakWaitsForAKeyAndRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(startAtTitle());
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    term.send("30-06\r15");
    term.send(testsupport::keyHome); // the break still lands after the whole entry
    ASSERT_TRUE(term.waitForTextAt(1, 9, "BULLET WEIGHT    15"));
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorRow() == 1 && term.cursorCol() == 26; }));
    term.send(testsupport::keyCtrlC);
    ASSERT_TRUE(term.waitForTextAt(1, 9, "BULLET WEIGHT    15*Break*")) << term.screenText();
    ASSERT_TRUE(term.waitForTextAt(3, 0, "Hit any key to return to system")) << term.screenText();
    EXPECT_TRUE(rowBlank(term, 2)) << term.rowText(2);
    EXPECT_TRUE(term.waitIdle()) << "ended before its key: " << term.exitDescription();
    ASSERT_TRUE(pressKeyUntilEnd()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(130)) << term.exitDescription();
    expectTerminalRestored();
    // The screen stays as the break left it, not cleared; the shell's prompt comes below all of it.
    EXPECT_EQ(textAt(term, 0, 29, 16), "CARTRIDGE  30-06") << term.screenText();
    EXPECT_EQ(textAt(term, 1, 9, 26), "BULLET WEIGHT    15*Break*") << term.screenText();
    EXPECT_EQ(textAt(term, 3, 0, 31), "Hit any key to return to system") << term.screenText();
    EXPECT_EQ(term.foreground(1, 9), black);
    EXPECT_EQ(term.background(1, 9), white);
    EXPECT_EQ(term.cursorRow(), 24);
    EXPECT_EQ(term.cursorCol(), 0);
}

TEST_F(CalculatorTest, SigtermWhileWaitingForAKeyRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(startAtTitle());
    term.send("\r"); // instructions wanted
    ASSERT_TRUE(term.waitForTextAt(21, 0, "Press any key to continue")) << term.screenText();
    ASSERT_TRUE(term.waitIdle());
    term.signal(SIGTERM);
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_EQ(term.termSignal(), SIGTERM) << term.exitDescription();
    expectTerminalRestored();
    EXPECT_TRUE(term.contains("Press any key to continue"));
}

// ---- Window size ----

TEST_F(CalculatorTest, ASmallWindowShowsTheNoticeUntilItGrowsThenTheWholeTitleScreen) {
    testsupport::PtyOptions small;
    small.rows = 20;
    small.cols = 60;
    ASSERT_TRUE(term.start(vorlanx, {}, small));
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << term.screenText();
    EXPECT_FALSE(term.contains("VORLANX"));
    const std::uint64_t read = term.bytesReadByProgram();
    term.send("n"); // typed meanwhile: kept for the question
    ASSERT_TRUE(term.waitIdle(read + 1));
    EXPECT_FALSE(term.contains("VORLANX"));
    EXPECT_TRUE(term.contains("80 columns and 25 rows"));
    term.resize(25, 80);
    ASSERT_TRUE(term.waitForTextAt(3, 23, "VORLANX  V 2.0")) << term.screenText();
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorCol() == 43; })) << term.screenText();
    EXPECT_FALSE(term.contains("80 columns and 25 rows"));
    expectTitleScreen("n");
}

// ---- A whole pass ----

// Rows 8 to 23 of the worked example, one string per row from column 1, and the colour of every glyph
// in it: r red, k black, b blue, y yellow, all on white.
const std::u32string chartGlyphs[] = {
    U"       Firing      Maximum Path      Zero Range       Target Distance",
    U"        Line       at 100 Yards   set at 200 Yards     at 300 Yards",
    U"         ┌───────────────────────────────────────────────────────────────┐",
    U"         │                                                               │",
    U" Maximum │            +1.9                                               │",
    U"  Hight →├──────────── ☼ ────────────────────────────────────────────────┤",
    U"         │           Inches                                              │",
    U" Line of │                                                               │",
    U"  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤",
    U"         │                                                               │",
    U"         │                                               -  7.4          │",
    U"   Drop →├──────────────────────────────────────────────── ☼ ────────────┤",
    U"         │                                               Inches          │",
    U"         │ Velocity at 200 yards is 2454 fps and 2245 fps at 300 yards   │",
    U"         └───────────────────────────────────────────────────────────────┘",
    U"              Do you need a printed Ammo Box Data Insert (Y/N) ?",
};
const std::string_view chartColours[] = {
    "       rrrrrr      rrrrrrr rrrr      rrrr rrrrr       rrrrrr rrrrrrrr",
    "        rrrr       rr rrr rrrrr   rrr rr rrr rrrrr     rr rrr rrrrr",
    "         kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "         k                                                               k",
    " rrrrrrr k            bbbb                                               k",
    "  rrrrr rkkkkkkkkkkkkk y kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "         k           bbbbbb                                              k",
    " rrrr rr k                                                               k",
    "  rrrrr rkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk y kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "         k                                                               k",
    "         k                                               b  bbb          k",
    "   rrrr rkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk y kkkkkkkkkkkkk",
    "         k                                               bbbbbb          k",
    "         k rrrrrrrr rr rrr rrrrr rr rrrr rrr rrr rrrr rrr rr rrr rrrrr   k",
    "         kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "              kk kkk kkkk k kkkkkkk kkkk kkk kkkk kkkkkk kkkkk k",
};
constexpr int chartTop = 7;

int colourOfMark(char mark) {
    struct Mark {
        char mark;
        int colour;
    };
    constexpr Mark marks[] = {{'r', red}, {'k', black}, {'b', blue}, {'y', yellow}};
    for (const Mark& m : marks)
        if (m.mark == mark) return m.colour;
    return -100;
}

// The worked example's chart on the terminal, from the start, glyph for glyph and colour for colour.
void expectWorkedChart(testsupport::PtySession& term) {
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(term));
    ASSERT_TRUE(term.waitForTextAt(22, 14, "Do you need a printed Ammo Box Data Insert (Y/N) ? ")) << term.screenText();
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorRow() == 22 && term.cursorCol() == 65; })) << term.screenText();
    ASSERT_TRUE(term.waitIdle());

    for (int line = 0; line < 16; ++line) {
        const int row = chartTop + line;
        const std::u32string& glyphs = chartGlyphs[line];
        const std::string_view colours = chartColours[line];
        ASSERT_EQ(glyphs.size(), colours.size()) << "figure row " << row;
        for (int col = 0; col < term.cols(); ++col) {
            const auto at = static_cast<std::size_t>(col);
            const char32_t wanted = at < glyphs.size() ? glyphs[at] : U' ';
            EXPECT_EQ(term.glyph(row, col), wanted) << row << "," << col << ": " << term.rowText(row);
            EXPECT_EQ(term.background(row, col), white) << row << "," << col;
            // A blank's foreground shows nowhere; every glyph's does.
            if (wanted == U' ') continue;
            EXPECT_EQ(term.foreground(row, col), colourOfMark(colours[at])) << row << "," << col;
            EXPECT_FALSE(term.blink(row, col)) << row << "," << col;
        }
    }
}

// A terminal type, and whether its terminfo entry lets the white rows of the data-entry screen go
// out as erases.
struct ChartTerminal {
    const char* name;
    const char* type;
    bool erases;
};

class ChartUnderType : public ::testing::TestWithParam<ChartTerminal> {};

// The same chart whatever the type allows: an erase in the current background (xterm, the Linux
// console) or none (GNU screen). No glyph is ever repeated (REP), though xterm's entry offers it.
TEST_P(ChartUnderType, ShowsTheSameChart) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.env = {std::string("TERM=") + GetParam().type};
    ASSERT_TRUE(term.start(vorlanx, {}, options));
    ASSERT_TRUE(term.waitForText("Do you need instructions (Y/N) ? ")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(expectWorkedChart(term));
    EXPECT_FALSE(hasCountedSequence(term.output(), 'b'));
    EXPECT_EQ(hasCharacterErase(term.output()), GetParam().erases);
    term.send("N\r");
    ASSERT_TRUE(term.waitForTextAt(22, 9, "Another bullet  ? ")) << term.screenText();
    for (int col = 0; col < term.cols(); ++col) EXPECT_EQ(term.background(22, col), white) << col;
}

void PrintTo(const ChartTerminal& c, std::ostream* out) { *out << c.name; }

// In a window wider than the screen, the columns beside it stay the terminal's own, whatever way the
// type lets a changed row go out: a row's blank end is erased only as far as the screen reaches.
TEST_P(ChartUnderType, LeavesTheColumnsBesideTheScreenAlone) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.cols = 100;
    options.env = {std::string("TERM=") + GetParam().type};
    ASSERT_TRUE(term.start(vorlanx, {}, options));
    ASSERT_TRUE(term.waitForText("Do you need instructions (Y/N) ? ")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(term));
    ASSERT_TRUE(term.waitForTextAt(22, 14, "Do you need a printed Ammo Box Data Insert (Y/N) ? ")) << term.screenText();
    ASSERT_TRUE(term.waitIdle());
    for (int row = 0; row < term.rows(); ++row)
        for (int col = 80; col < term.cols(); ++col)
            ASSERT_EQ(term.background(row, col), -1) << row << "," << col << "\n" << term.screenText();
}

INSTANTIATE_TEST_SUITE_P(Types, ChartUnderType,
                         ::testing::Values(ChartTerminal{"xterm", "xterm", true},
                                           ChartTerminal{"xterm256", "xterm-256color", true},
                                           ChartTerminal{"screen", "screen", false},
                                           ChartTerminal{"linux", "linux", true}),
                         [](const ::testing::TestParamInfo<ChartTerminal>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CalculatorTest, WorkedExampleDrawsItsChartCellByCellThenNBlanksTheQuestionRow) {
    ASSERT_NO_FATAL_FAILURE(startAtTitle());
    ASSERT_NO_FATAL_FAILURE(expectWorkedChart(term));
    // The entries, the menu's answer and the typed coefficient stay above the chart.
    EXPECT_EQ(textAt(term, 0, 29, 16), "CARTRIDGE  30-06");
    EXPECT_EQ(textAt(term, 5, 0, 75), " BALISTIC COEFFICIENT OF YOUR BULLET IS NOT IN PROGRAM - PLEASE FURNISH >.4");

    term.send("N\r");
    ASSERT_TRUE(term.waitForTextAt(22, 9, "Another bullet  ? ")) << term.screenText();
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorRow() == 22 && term.cursorCol() == 27; })) << term.screenText();
    EXPECT_TRUE(blankFrom(term, 22, 0, 9)) << term.rowText(22);
    EXPECT_TRUE(blankFrom(term, 22, 27, term.cols())) << term.rowText(22);
    for (int col = 0; col < term.cols(); ++col) {
        EXPECT_EQ(term.background(22, col), white) << col;
        if (term.glyph(22, col) != U' ') {
            EXPECT_EQ(term.foreground(22, col), black) << col;
        }
    }
    // The chart stays above the question.
    for (int col = 0; col < static_cast<int>(chartGlyphs[13].size()); ++col)
        EXPECT_EQ(term.glyph(20, col), chartGlyphs[13][static_cast<std::size_t>(col)]) << col;
    term.send("N\r");
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    expectTerminalRestored();
}

} // namespace
