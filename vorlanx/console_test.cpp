#include "vorlanx/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "testsupport/screentext.h"
#include "vorlanx/testkit.h"

using namespace vorlanx;
using platform::makeAttr;
using testsupport::withoutTrailingBlanks;

namespace {

// Every run starts the console as the program does, on a screen the test may have prepared.
script::Transcript runConsole(const std::vector<int>& keys, const std::function<void()>& body,
                              const script::Options& options = {}) {
    // startConsole runs inside the scripted run and before the body, so a body can count on the
    // start colours, 7 on 0, and need not set anything up itself.
    return script::run(
        keys,
        [&] {
            startConsole();
            body();
        },
        options);
}

using ::operator+; // joins two key scripts; the one below adds a single key
// Declaring an operator+ in this namespace hides the global one from ordinary lookup, and
// std::vector<int> brings only namespace std into argument-dependent lookup; the using declaration
// above keeps both usable. The vector is taken by value, so the script on the left stays as it was
// and sums can be chained.
std::vector<int> operator+(std::vector<int> keys, int key) {
    keys.push_back(key);
    return keys;
}
// With no terminal, a run that fails or is broken off ends without waiting for a key, so tests
// that use these options need no key to dismiss the message.
script::Options withoutConsole() {
    script::Options options;
    options.consoleIsTerminal = false;
    return options;
}
// The status is what the scripted printer answers to a card. With console set to false the failure
// is still reported, but the offer of keys is left out and the run ends.
script::Options failingPrinter(platform::PrinterStatus status, bool console = true) {
    script::Options options;
    options.consoleIsTerminal = console;
    options.printerFailure = status;
    return options;
}

// Keys without an Enter: an entry stays open after them, which suits single keys, break tests and
// replies put together from several parts. Use line for a reply that is to be taken.
std::vector<int> typed(const char* text) { return script::keysOf(text); }
std::vector<int> line(const char* text) { return script::keysOf(text) + keys::enter; }

std::string blankRow() { return std::string(80, ' '); }
// The text may have at most 80 characters. The subtraction is unsigned, so a longer text would ask
// for a huge run of blanks and throw instead of failing a comparison.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
// A row from the given column (from 1) on, with trailing blanks cut.
std::string rowFrom(const script::Transcript& transcript, int row, int column = 1) {
    // Row and column are lowered by one for the transcript. Column 81 would still give an empty
    // text, since substr accepts a start equal to the length; anything beyond throws.
    return withoutTrailingBlanks(transcript.row(row - 1).substr(static_cast<std::size_t>(column - 1)));
}
// A cursor position in the numbering moveCursor uses, so expected values can be read straight
// against the calls in a body. The defaulted comparison is what EXPECT_EQ needs.
struct Cursor {
    int row, col; // from 1; col 81 is the pending wrap
    bool operator==(const Cursor&) const = default;
};
// The screen counts from 0, so a stored column of 80, one past the last cell, becomes the 81 that
// stands for a pending wrap.
Cursor cursorOf(const platform::Screen& screen) { return {screen.cursorRow + 1, screen.cursorCol + 1}; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Cursor; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
    return out << "row " << cursor.row << " col " << cursor.col;
}

// Stderr keeps the value off the screen being tested. The brackets make blanks at either end of an
// entered text visible in the comparison.
void report(const std::string& text) { std::fprintf(stderr, "[%s]", text.c_str()); }
// %a writes the exact binary value in hexadecimal, so two floats give the same text only when they
// are the same number, with no decimal rounding to hide a difference.
void reportNumber(float value) { std::fprintf(stderr, "[%a]", static_cast<double>(value)); }
// Builds the text reportNumber would write for the expected value; the two formats must stay the
// same or every numeric entry test fails.
std::string reported(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "[%a]", static_cast<double>(value));
    return text;
}

// ---- Screen output ----

TEST(ScreenItems, StartOnANewLineOnlyWhenTheyDoNotFitAndTheLineIsNotEmpty) {
    // An item of n characters fits when column + n - 1 is at most 80: 71 + 10 - 1 = 80 stays, 72 +
    // 10 - 1 = 81 moves to the next row. From column 1 a new line would gain nothing, so 85
    // characters start there, fill row 5 and put 5 on row 6, leaving the cursor in column 6.
    const struct {
        const char* name;
        int column;
        std::size_t length;
        Cursor first; // where the item's first character lands
        Cursor after;
    } cases[] = {
        {"fits exactly", 71, 10, {5, 71}, {5, 81}},
        {"one too many", 72, 10, {6, 1}, {6, 11}},
        {"10 at column 75", 75, 10, {6, 1}, {6, 11}},
        {"longer than a line from column 1 wraps", 1, 85, {5, 1}, {6, 6}},
        {"longer than a line from column 5", 5, 85, {6, 1}, {7, 6}},
        {"nothing fits at a pending wrap", 81, 1, {6, 1}, {6, 2}},
    };
    for (const auto& c : cases) {
        std::string item;
        for (std::size_t i = 0; i < c.length; ++i) item.push_back(static_cast<char>('A' + i % 26));
        script::Transcript transcript = runConsole({}, [&] {
            // moveCursor refuses column 81, so the pending wrap is reached as output reaches it:
            // by writing one character into column 80.
            moveCursor(5, c.column < 81 ? c.column : 80);
            if (c.column == 81) printText(Channel::screen, "x");
            printText(Channel::screen, item);
        });
        // The items start with 'A' and the prepared row holds at most an 'x', so an 'A' in this
        // cell shows where the item began. The cursor check then settles where it ended.
        EXPECT_EQ(transcript.final.cells[c.first.row - 1][c.first.col - 1].code, 'A') << c.name;
        EXPECT_EQ(cursorOf(transcript.final), c.after) << c.name;
    }
}

TEST(ScreenItems, AnEmptyTextAtAPendingWrapStaysThere) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(3, 80);
        printText(Channel::screen, "x");
        // One character at a pending wrap would move to row 4. The empty text has nothing to
        // place, so it must neither take the wrap nor start a new line.
        printText(Channel::screen, "");
    });
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{3, 81}));
}

TEST(ScreenItems, AFullRowWithItsLineEndLeavesNoEmptyRow) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(2, 1);
        // The 80 characters leave the cursor at the pending wrap of row 2. The line end uses up
        // that wrap and goes to row 3 column 1; taking both the wrap and the line end would leave
        // row 3 empty and put "next" on row 4.
        printLine(Channel::screen, std::string(80, '='));
        printLine(Channel::screen, "next");
        printLine(Channel::screen, "");
        printText(Channel::screen, "after a bare line end");
    });
    EXPECT_EQ(transcript.row(1), std::string(80, '='));
    EXPECT_EQ(rowFrom(transcript, 3), "next");
    EXPECT_EQ(rowFrom(transcript, 4), "");
    EXPECT_EQ(rowFrom(transcript, 5), "after a bare line end");
}

TEST(ScreenItems, NumbersAreItemsButMasksBlanksAndPromptsWrapInPlace) {
    script::Transcript transcript = runConsole(line("7"), [] {
        moveCursor(1, 78);
        printNumber(Channel::screen, 55.0f, false); // " 55 " needs 4: starts on row 2
        moveCursor(3, 78);
        // The mask gives five characters, " +3.3", as 3.25 rounds up in its last place. Columns 78
        // to 80 take " +3" and ".3" goes on in row 4; treated as an item, the whole number would
        // have moved down.
        printMasked(Channel::screen, "+##.#", 3.25f, false); // written where it stands
        moveCursor(5, 78);
        // 84 modulo 80 leaves 4 blanks: three fill columns 78 to 80, the fourth takes column 1 of
        // row 6, and the bar lands in column 2.
        printBlanks(Channel::screen, 84); // 4 blanks
        printText(Channel::screen, "|");
        moveCursor(7, 76);
        // The question form adds "? " to the prompt, which makes eight characters from column 76:
        // "Promp" ends the row and "t? " opens row 8, where the reply is typed. Enter then leaves
        // row 9 for the numbers that follow.
        float value = enterNumber("Prompt", Prompt::question);
        printNumber(Channel::screen, value, true);
        printNumber(Channel::screen, -3.25f, true);
    });
    EXPECT_EQ(rowFrom(transcript, 1, 78), "");
    EXPECT_EQ(rowFrom(transcript, 2), " 55");
    EXPECT_EQ(rowFrom(transcript, 3, 78), " +3");
    EXPECT_EQ(rowFrom(transcript, 4), ".3");
    EXPECT_EQ(rowFrom(transcript, 5, 78), "");
    EXPECT_EQ(rowFrom(transcript, 6), " |");
    EXPECT_EQ(rowFrom(transcript, 7, 76), "Promp");
    EXPECT_EQ(rowFrom(transcript, 8), "t? 7");
    EXPECT_EQ(rowFrom(transcript, 9), " 7");
    EXPECT_EQ(transcript.row(9), padded("-3.25 "));
}

TEST(ScreenItems, BlanksCountModulo80) {
    // 80 and 160 leave no blanks at all, 85 leaves 5, and 79 is the largest run possible, which
    // puts the bar in column 80.
    for (int count : {0, -3, 80, 160, 85, 79}) {
        script::Transcript transcript = runConsole({}, [&] {
            moveCursor(4, 1);
            printBlanks(Channel::screen, count);
            printText(Channel::screen, "|");
        });
        // The sign is tested before the remainder is taken, because -3 % 80 is -3 in C++ and would
        // index in front of the row.
        const int blanks = count > 0 ? count % 80 : 0;
        EXPECT_EQ(transcript.final.cells[3][blanks].code, '|') << count;
    }
}

TEST(ScreenScroll, LineEndsOnRows24And25ScrollRows1To24Only) {
    script::Transcript transcript = runConsole({}, [] {
        // Each row gets its own number without a line end, so filling rows 24 and 25 scrolls
        // nothing and the labels later show how far each row has moved.
        for (int row = 1; row <= 25; ++row) {
            moveCursor(row, 1);
            printText(Channel::screen, "row " + std::to_string(row));
        }
        setColours(0, 7);
        moveCursor(24, 10);
        printLine(Channel::screen, " end");
        printLine(Channel::screen, "new 24");
        moveCursor(25, 40);
        // A line end on row 25 scrolls rows 1 to 24 as well and puts the cursor on row 24, column
        // 1. It is the third scroll of this body, so "row 4" ends on row 1, "row 24" on row 21 and
        // "new 24", written after the first scroll, on row 22.
        printLine(Channel::screen, "");
    });
    EXPECT_EQ(rowFrom(transcript, 1), "row 4");
    EXPECT_EQ(rowFrom(transcript, 21), "row 24    end");
    EXPECT_EQ(rowFrom(transcript, 22), "new 24");
    EXPECT_EQ(rowFrom(transcript, 23), "");
    EXPECT_EQ(rowFrom(transcript, 24), "");
    EXPECT_EQ(transcript.final.cells[23][0].attr, makeAttr(0, 7)); // blanked in the current colours
    EXPECT_EQ(rowFrom(transcript, 25), "row 25");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{24, 1}));
}

TEST(ScreenScroll, TextWrappingPastRow24Scrolls) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(24, 1);
        // The 83 characters start where they stand because column 1 is already an empty line. The
        // wrap after the 80th scrolls once, which lifts the full row to row 23 and leaves "bbb" on
        // row 24 instead of running into row 25.
        printText(Channel::screen, std::string(80, 'a') + "bbb");
    });
    EXPECT_EQ(transcript.row(22), std::string(80, 'a'));
    EXPECT_EQ(rowFrom(transcript, 24), "bbb");
    EXPECT_EQ(rowFrom(transcript, 25), "");
}

TEST(ScreenClear, BlanksRows1To24InTheCurrentColoursAndGoesHome) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(25, 1);
        printText(Channel::screen, "kept");
        moveCursor(12, 30);
        printText(Channel::screen, "gone");
        // The colours are set just before the clearing and differ from those of the texts, so the
        // attributes show that blanked cells take the current colours while row 25 keeps its 7 on
        // 0.
        setColours(14, 1);
        clearScreen();
    });
    for (int row = 0; row < 24; ++row) EXPECT_EQ(transcript.row(row), blankRow());
    EXPECT_EQ(transcript.final.cells[0][0].attr, makeAttr(14, 1));
    EXPECT_EQ(transcript.final.cells[23][79].attr, makeAttr(14, 1));
    EXPECT_EQ(rowFrom(transcript, 25), "kept");
    EXPECT_EQ(transcript.final.cells[24][0].attr, makeAttr(7, 0));
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{1, 1}));
}

TEST(ScreenColours, CellsTakeTheColoursSetBeforeThemAndKeepThem) {
    // Foregrounds from 16 on are the colour 16 lower with makeAttr's third argument set: 20 gives
    // 4 and 31 gives 15. Backgrounds repeat after 7, so 15 gives 7 and 8 gives 0.
    const struct {
        int foreground, background;
        std::uint8_t attr;
    } cases[] = {
        {7, 0, makeAttr(7, 0)},      {0, 7, makeAttr(0, 7)},       {14, 1, makeAttr(14, 1)},
        {15, 15, makeAttr(15, 7)},   {16, 0, makeAttr(0, 0, true)}, {20, 7, makeAttr(4, 7, true)},
        {31, 8, makeAttr(15, 0, true)},
    };
    script::Transcript transcript = runConsole({}, [&] {
        moveCursor(1, 1);
        printText(Channel::screen, "s"); // the start colours
        for (const auto& c : cases) {
            setColours(c.foreground, c.background);
            printText(Channel::screen, "x");
        }
        // A change of colours with no output after it. It must leave the cells already written
        // alone, the last one included.
        setColours(2, 7);
    });
    EXPECT_EQ(transcript.final.cells[0][0].attr, makeAttr(7, 0));
    // Column 1 holds the "s" in the start colours, so the character of case i stands in cell i +
    // 1.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(transcript.final.cells[0][i + 1].attr, cases[i].attr) << cases[i].foreground << " on " << cases[i].background;
}

// A refusal writes over a screen that is kept: only its own characters change, each line takes the
// refusal's colours, and what comes after it is black on white again.
TEST(Refusal, WritesItsLinesFromRow10Column10OverTheScreenAndGoesBackToBlackOnWhite) {
    // 79 characters, one short of a row, so that filling a row leaves the cursor on it and no wrap
    // is pending when the next is written.
    const std::string filler(79, 'x');
    script::Transcript transcript = runConsole({}, [&] {
        setColours(0, 7);
        clearScreen();
        for (int row = 9; row <= 12; ++row) {
            moveCursor(row, 1);
            printText(Channel::screen, filler);
        }
        moveCursor(5, 40);
        // Blue on white is in force when the refusal is shown. The "@" must come out as 0 on 7 all
        // the same, which tells a fixed return to black on white from a return to the colours that
        // were set before.
        setColours(1, 7);
        showRefusal(refusalRed, {"FIRST", "SECOND"});
        printText(Channel::screen, "@");
    });
    EXPECT_EQ(transcript.row(8), padded(filler));
    // Column 10 is index 9, so the five letters of "FIRST" cover indexes 9 to 13 and the filler
    // goes on from 14. "SECOND" is one letter longer and the filler goes on from 15.
    EXPECT_EQ(transcript.row(9), padded(std::string(9, 'x') + "FIRST" + filler.substr(14)));
    EXPECT_EQ(transcript.row(10), padded(std::string(9, 'x') + "SECOND" + filler.substr(15)));
    // The output after the refusal starts in column 1 of the row below its last line, here row 12,
    // whatever the cursor's place was before the call; row 5 column 40 was set to show that.
    EXPECT_EQ(transcript.row(11), padded("@" + filler.substr(1)));
    EXPECT_EQ(transcript.final.cells[9][9].attr, makeAttr(4, 7));
    EXPECT_EQ(transcript.final.cells[9][13].attr, makeAttr(4, 7));
    EXPECT_EQ(transcript.final.cells[10][9].attr, makeAttr(4, 7));
    EXPECT_EQ(transcript.final.cells[10][14].attr, makeAttr(4, 7));
    // Around the message the cells keep the colours they had.
    EXPECT_EQ(transcript.final.cells[9][8].attr, makeAttr(0, 7));
    EXPECT_EQ(transcript.final.cells[9][14].attr, makeAttr(0, 7));
    EXPECT_EQ(transcript.final.cells[11][0].attr, makeAttr(0, 7));
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{12, 2}));
}

TEST(ScreenControlCodes, AreActedUponOrShownAsGlyphs) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(10, 1);
        printText(Channel::screen, "a\tb\tc");       // tab stops at 9 and 17
        moveCursor(11, 1);
        // After "ab" the cursor is in column 3; two moves right give column 5 for "c", two moves
        // left from column 6 give column 4 for "d", so the row reads "ab dc". The literals are
        // split because c and d are hex digits and would be read as part of the escape before
        // them.
        printText(Channel::screen, "ab\x1c\x1c" "c\x1d\x1d" "d"); // right, right, left, left
        moveCursor(13, 5);
        // Up from row 13 puts "u" on row 12, column 5. Writing it moves the cursor to column 6,
        // which the two moves down keep, so "v" stands on row 14, column 6.
        printText(Channel::screen, "\x1e" "u\x1f\x1f" "v");       // up, then down twice
        moveCursor(15, 1);
        printText(Channel::screen, "x\x0f\x1a\x01\x1b\x7f\xdb");  // glyphs, 15 and 26 included
        moveCursor(16, 1);
        printText(Channel::screen, "12\x0d" "34\x0a" "56\x07");   // 13 and 10 end lines, 7 rings
        moveCursor(20, 20);
        // Code 11 sends the cursor to row 1, column 1 without clearing; the earlier rows are still
        // checked below.
        printText(Channel::screen, "\x0bhome");
    });
    EXPECT_EQ(rowFrom(transcript, 10), "a       b       c");
    EXPECT_EQ(rowFrom(transcript, 11), "ab dc");
    EXPECT_EQ(transcript.final.cells[11][4].code, 'u');
    EXPECT_EQ(transcript.final.cells[13][5].code, 'v');
    EXPECT_EQ(rowFrom(transcript, 15), "x\x0f\x1a\x01\x1b\x7f\xdb");
    EXPECT_EQ(rowFrom(transcript, 16), "12");
    EXPECT_EQ(rowFrom(transcript, 17), "34");
    EXPECT_EQ(rowFrom(transcript, 18), "56");
    EXPECT_EQ(rowFrom(transcript, 1), "home");
    EXPECT_EQ(transcript.bells, 1);
}

TEST(ScreenControlCodes, FormFeedClearsTheScrollingArea) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(25, 1);
        printText(Channel::screen, "stays");
        moveCursor(8, 1);
        // Code 12 clears and goes home in the middle of a text: "old" is blanked with the rest of
        // rows 1 to 24, and "new" goes on from row 1, column 1.
        printText(Channel::screen, "old\x0cnew");
    });
    EXPECT_EQ(rowFrom(transcript, 1), "new");
    EXPECT_EQ(rowFrom(transcript, 8), "");
    EXPECT_EQ(rowFrom(transcript, 25), "stays");
}

TEST(ScreenArguments, OutOfRangeCursorOrColoursIsAnIllegalFunctionCall) {
    const struct {
        const char* name;
        std::function<void()> call;
        const char* report;
    } cases[] = {
        {"row 0", [] { moveCursor(0, 1); }, "Illegal function call in moveCursor"},
        {"row 26", [] { moveCursor(26, 1); }, "Illegal function call in moveCursor"},
        {"column 0", [] { moveCursor(1, 0); }, "Illegal function call in moveCursor"},
        {"column 81", [] { moveCursor(1, 81); }, "Illegal function call in moveCursor"},
        {"foreground 32", [] { setColours(32, 0); }, "Illegal function call in setColours"},
        {"foreground -1", [] { setColours(-1, 0); }, "Illegal function call in setColours"},
        {"background 16", [] { setColours(0, 16); }, "Illegal function call in setColours"},
        {"no mask", [] { printMasked(Channel::screen, "##x", 1.0f, false); }, "Illegal function call in printMasked"},
    };
    for (const auto& c : cases) {
        // An illegal call does not come back to the body: the report is written and the run ends
        // with status 1. Without a terminal there is no wait for a key, so an empty script is
        // enough.
        script::Transcript transcript = runConsole({}, [&] {
            moveCursor(3, 1);
            c.call();
        }, withoutConsole());
        EXPECT_EQ(transcript.status, 1) << c.name;
        EXPECT_EQ(rowFrom(transcript, 3), c.report) << c.name; // from column 1: no new line first
    }
    // The outermost accepted values, to hold the limits from the inside as well. The body returns
    // normally, which gives status 0.
    script::Transcript inRange = runConsole({}, [] {
        moveCursor(25, 80);
        moveCursor(1, 1);
        setColours(31, 15);
        setColours(0, 0);
    });
    EXPECT_EQ(inRange.status, 0);
}

TEST(Texts, CharactersRunsAndUpperCase) {
    EXPECT_EQ(charText(196), "\xc4");
    // The expected text is built with a length, because comparing with the literal "\0" would
    // compare with an empty text and miss a lost zero character.
    EXPECT_EQ(charText(0), std::string(1, '\0'));
    EXPECT_EQ(charRun(3, 205), "\xcd\xcd\xcd");
    EXPECT_EQ(charRun(0, 65), "");
    // Only a to z change. Code 0x84 is a letter in the PC's character set and still stays, and "{"
    // directly follows "z" in ASCII, which catches a range that is one too wide.
    EXPECT_EQ(upperCase("yes, n\x84 z{"), "YES, N\x84 Z{");
}

// ---- Entry ----

TEST(NumericEntry, ReturnsTheTypedValue) {
    // D is taken as an exponent letter like E. An empty line or one of blanks alone counts as 0
    // and is not refused, and blanks around a number do not matter.
    const struct {
        const char* typed;
        float value;
    } cases[] = {
        {"55", 55.0f},   {"-5", -5.0f},   {"+5", 5.0f},      {"1E3", 1000.0f}, {"1D3", 1000.0f},
        {".224", 0.224f}, {"", 0.0f},      {"     ", 0.0f},   {"  2.5  ", 2.5f},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = runConsole(line(c.typed), [] {
            moveCursor(5, 10);
            reportNumber(enterNumber("Enter Bullet Weight ", Prompt::plain));
        });
        EXPECT_EQ(transcript.stderrText, reported(c.value)) << "[" << c.typed << "]";
        // The nine blanks stand for columns 1 to 9, as the prompt starts in column 10. Both sides
        // lose their trailing blanks, since typed blanks at the end cannot be told from an empty
        // row.
        EXPECT_EQ(rowFrom(transcript, 5), withoutTrailingBlanks("         Enter Bullet Weight " + std::string(c.typed))) << c.typed;
        EXPECT_EQ(cursorOf(transcript.final), (Cursor{6, 1})) << c.typed;
    }
}

TEST(NumericEntry, RefusesMalformedLinesAndAsksAgainThreeRowsBelow) {
    for (const char* refused : {"55 gr", "1,400", "abc"}) {
        script::Transcript transcript = runConsole(line(refused) + line("55"), [] {
            // Text is put under the entry first, because the row a refusal skips must keep what it
            // holds. From an entry on row 5 the message comes on row 7 and the prompt again on row
            // 8, now from column 1, and Enter ends on row 9.
            moveCursor(6, 1);
            printText(Channel::screen, "under the entry");
            moveCursor(5, 10);
            setColours(0, 7);
            reportNumber(enterNumber("Weight ", Prompt::plain));
        });
        EXPECT_EQ(transcript.stderrText, reported(55.0f)) << refused;
        EXPECT_EQ(rowFrom(transcript, 5), "         Weight " + std::string(refused)) << refused;
        EXPECT_EQ(rowFrom(transcript, 6), "under the entry") << refused; // skipped, not cleared
        EXPECT_EQ(rowFrom(transcript, 7), "Redo from start") << refused;
        EXPECT_EQ(rowFrom(transcript, 8), "Weight 55") << refused;
        EXPECT_EQ(transcript.final.cells[7][0].attr, makeAttr(0, 7)) << refused;
        EXPECT_EQ(cursorOf(transcript.final), (Cursor{9, 1})) << refused;
    }
}

struct KeptCase {
    const char* name;
    std::vector<int> keys;
    float value;      // what the entry returns
    const char* kept; // what it keeps for the next time
};

// An entry that keeps its text: Up brings back the kept text as typed; after "Redo from start" Up
// first brings back the refused line, then the kept text. The taken line is kept, unless it is blank.
TEST(NumericEntry, KeepsItsTakenTextAndUpBringsItBack) {
    using namespace keys;
    // Returned value and kept text are checked apart because they can differ: a blank line returns
    // 0 yet keeps " 55.50". In the edit case two Backspaces turn " 55.50" into " 55." and the 7
    // makes " 55.7"; after the refusal three of them cut " gr" from "55 gr".
    const KeptCase cases[] = {
        {"up and enter takes the kept text", std::vector<int>{up, enter}, 55.5f, " 55.50"},
        {"up then edit", std::vector<int>{up, backspace, backspace, '7', enter}, 55.7f, " 55.7"},
        {"a typed value replaces the kept one", line("60"), 60.0f, "60"},
        {"a blank line leaves the kept text", line("  "), 0.0f, " 55.50"},
        {"after a refusal up mends the refused line", line("55 gr") + up + backspace + backspace + backspace + enter,
         55.0f, "55"},
        {"and a second up reaches the kept text", line("55 gr") + up + up + enter, 55.5f, " 55.50"},
        {"down after up goes back to what was typed", line("55 gr") + '6' + up + down + enter, 6.0f, "6"},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = runConsole(c.keys, [] {
            // The leading blank belongs to the test: kept text comes back and is stored again
            // character for character, not as a number written anew.
            std::string kept = " 55.50";
            moveCursor(5, 10);
            reportNumber(enterNumber("Weight ", Prompt::plain, &kept));
            std::fprintf(stderr, "<%s>", kept.c_str());
        });
        EXPECT_EQ(transcript.stderrText, reported(c.value) + "<" + c.kept + ">") << c.name;
        EXPECT_EQ(transcript.bells, 0) << c.name;
    }
}

// Without a place to keep its text an entry has nothing to bring back, also after a refusal.
TEST(NumericEntry, WithoutKeepingUpRingsEvenAfterARefusal) {
    // "5x" is refused, so there is a refused line that Up could have brought back. The one bell
    // shows that it does not, and the 5 typed after it is taken alone.
    script::Transcript transcript = runConsole(line("5x") + keys::up + line("5"), [] {
        moveCursor(5, 10);
        reportNumber(enterNumber("Weight ", Prompt::plain));
    });
    EXPECT_EQ(transcript.stderrText, reported(5.0f));
    EXPECT_EQ(transcript.bells, 1);
}

TEST(NumericEntry, ANumberTooLargeIsAnOverflowAndAsksAgainFourRowsBelow) {
    // A float reaches about 3.4E38, so 1E39 is too large and 1E38 still fits. The word "Overflow"
    // takes row 7, which moves "Redo from start" to row 8 and the new prompt to row 9, one lower
    // than after a malformed line.
    script::Transcript transcript = runConsole(line("1E39") + line("1E38"), [] {
        moveCursor(5, 10);
        reportNumber(enterNumber("Velocity ", Prompt::plain));
    });
    EXPECT_EQ(transcript.stderrText, reported(1e38f));
    EXPECT_EQ(rowFrom(transcript, 5), "         Velocity 1E39");
    EXPECT_EQ(rowFrom(transcript, 6), "");
    EXPECT_EQ(rowFrom(transcript, 7), "Overflow");
    EXPECT_EQ(rowFrom(transcript, 8), "Redo from start");
    EXPECT_EQ(rowFrom(transcript, 9), "Velocity 1E38");
}

TEST(NumericEntry, TheRowBelowAnEntryIsTheRowBelowItsLastCharacter) {
    // The prompt fills row 5 to column 80, the reply wraps onto row 6.
    script::Transcript transcript = runConsole(line("12345"), [] {
        moveCursor(5, 1);
        reportNumber(enterNumber(std::string(78, '.') + "x ", Prompt::plain));
    });
    EXPECT_EQ(rowFrom(transcript, 6), "12345");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{7, 1}));
    EXPECT_EQ(transcript.stderrText, reported(12345.0f));

    // A reply that exactly fills its row ends in a pending wrap: Enter moves down one row.
    script::Transcript full = runConsole(line("1234567890") + line("abc"), [] {
        moveCursor(5, 61);
        // The prompt covers columns 61 to 70 and the ten digits columns 71 to 80. The next entry
        // has an empty prompt, so its reply shows where Enter left the cursor: on row 6, with no
        // empty row between.
        reportNumber(enterNumber("ten blanks", Prompt::plain));
        report(enterText("", Prompt::plain));
    });
    EXPECT_EQ(rowFrom(full, 5, 61), "ten blanks1234567890");
    EXPECT_EQ(rowFrom(full, 6), "abc");
}

TEST(TextEntry, TakesTheTextWithoutItsSurroundingBlanks) {
    // Blanks are cut only outside quotes. A text in quotes keeps its inner blanks and may hold a
    // comma, and a quote that is not closed runs to the end of the line, trailing blank included.
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"  308 Win Mag  ", "308 Win Mag"},
        {"\"  quoted, with comma  \"", "  quoted, with comma  "},
        {"", ""},
        {"n", "n"},
        {"Remington", "Remington"},
        {"\"unclosed ", "unclosed "},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = runConsole(line(c.typed), [] {
            moveCursor(5, 10);
            report(enterText("Cartridge ", Prompt::plain));
        });
        EXPECT_EQ(transcript.stderrText, "[" + std::string(c.text) + "]") << c.typed;
    }
}

TEST(TextEntry, RefusesACommaOutsideQuotesAndTextAfterTheClosingQuote) {
    // A comma is refused even as the last character, when nothing follows it. The answer typed
    // afterwards must be the only one reported.
    for (const char* refused : {"Y,N", "\"Y\"N", "a,"}) {
        script::Transcript transcript = runConsole(line(refused) + line("Y"), [] {
            moveCursor(5, 10);
            report(enterText("Another bullet  ", Prompt::question));
        });
        EXPECT_EQ(transcript.stderrText, "[Y]") << refused;
        EXPECT_EQ(rowFrom(transcript, 5), "         Another bullet  ? " + std::string(refused)) << refused;
        EXPECT_EQ(rowFrom(transcript, 7), "Redo from start") << refused;
        EXPECT_EQ(rowFrom(transcript, 8), "Another bullet  ? Y") << refused;
    }
}

TEST(QuestionPrompt, OnRow23EndsOnRow24WithoutScrolling) {
    script::Transcript transcript = runConsole(line("y"), [] {
        moveCursor(1, 1);
        printText(Channel::screen, "top");
        // Enter moves from row 23 to row 24, and only a line end on row 24 or below scrolls, so
        // "top" stays on row 1.
        moveCursor(23, 10);
        report(enterText("Do you need instructions (Y/N) ", Prompt::question));
    });
    EXPECT_EQ(transcript.stderrText, "[y]");
    EXPECT_EQ(rowFrom(transcript, 1), "top");
    EXPECT_EQ(rowFrom(transcript, 23), "         Do you need instructions (Y/N) ? y");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{24, 1}));
}

TEST(QuestionPrompt, ARefusalOnRow23ScrollsTheScreen) {
    script::Transcript transcript = runConsole(line("n,") + line("N"), [] {
        setColours(0, 7);
        moveCursor(1, 1);
        printText(Channel::screen, "top");
        moveCursor(2, 1);
        printText(Channel::screen, "second");
        moveCursor(25, 1);
        printText(Channel::screen, "bottom");
        moveCursor(23, 10);
        // Enter after "n," goes to row 24 without scrolling. The skipped row and the line end
        // after "Redo from start" scroll once each, and Enter after "N" scrolls a third time, so
        // the first entry climbs from row 23 to row 20. Row 25 takes no part.
        report(enterText("Another bullet  ", Prompt::question));
    });
    EXPECT_EQ(transcript.stderrText, "[N]");
    // Two line ends on row 24 scrolled two rows off the top, and the answer's own line end one more.
    EXPECT_EQ(rowFrom(transcript, 1), "");
    EXPECT_EQ(rowFrom(transcript, 20), "         Another bullet  ? n,");
    EXPECT_EQ(rowFrom(transcript, 22), "Redo from start");
    EXPECT_EQ(rowFrom(transcript, 23), "Another bullet  ? N");
    EXPECT_EQ(rowFrom(transcript, 24), "");
    EXPECT_EQ(rowFrom(transcript, 25), "bottom");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{24, 1}));
    // While the second answer was typed, the prompt stood on row 24.
    EXPECT_EQ(script::rowOf(transcript.waits.back(), 23).substr(0, 19), "Another bullet  ? N");
    EXPECT_EQ(script::rowOf(transcript.waits.back(), 20).substr(0, 29), "         Another bullet  ? n,");
}

TEST(Entry, ALongReplyWrapsAndScrollsAndTheNextOutputComesBelowIt) {
    script::Transcript transcript = runConsole(std::vector<int>(150, 'w') + keys::enter, [] {
        moveCursor(23, 10);
        report(enterText("Load ", Prompt::plain));
        // The first scroll comes from the reply wrapping past row 24, the second from Enter on
        // that row. The text printed next shows that the entry's end is counted from its last
        // wrapped row and not from the row it began on.
        printText(Channel::screen, "below");
    });
    EXPECT_EQ(transcript.stderrText, "[" + std::string(150, 'w') + "]");
    // 66 on the first row, 80 on the second, 4 on the third: rows 21 to 23 after two scrolls.
    EXPECT_EQ(rowFrom(transcript, 21), "         Load " + std::string(66, 'w'));
    EXPECT_EQ(transcript.row(21), std::string(80, 'w'));
    EXPECT_EQ(rowFrom(transcript, 23), "wwww");
    EXPECT_EQ(rowFrom(transcript, 24), "below");
}

TEST(Entry, EchoesOnlyPrintableCharactersInTheCurrentColours) {
    script::Transcript transcript =
        runConsole(typed("a\x01\x1b[Ab") + keys::f1 + keys::pageUp + typed("\x7f") + line("c"), [] {
            setColours(1, 7);
            moveCursor(4, 1);
            report(enterText("", Prompt::plain));
        });
    // Esc erased "a"; the control code, F1 and PgUp did nothing; [ and A are ordinary characters.
    EXPECT_EQ(transcript.stderrText, "[[Ab\x7f" "c]");
    EXPECT_EQ(rowFrom(transcript, 4), "[Ab\x7f" "c");
    EXPECT_EQ(transcript.final.cells[3][0].attr, makeAttr(1, 7));
}

TEST(Entry, MalformedRepliesNeverEndTheProgram) {
    std::vector<int> keys;
    // Each reply must be refused in turn: the entry returns the first number it accepts, so a
    // report of 42 proves that none of these got through, "0x1F" and the quoted 1 included.
    for (const char* reply : {"1e", "--", ".", "\"1\"", "1 2", "0x1F", "9e99999", "+", "1,2,3"}) keys = keys + line(reply);
    script::Transcript transcript = runConsole(keys + line("42"), [] {
        moveCursor(1, 1);
        reportNumber(enterNumber("N", Prompt::plain));
    });
    EXPECT_EQ(transcript.stderrText, reported(42.0f));
    EXPECT_EQ(transcript.status, 0);
}

TEST(BreakKey, PrintsBreakAfterTheEntryAndEndsTheProgram) {
    script::Transcript transcript =
        runConsole(typed("55 g") + keys::home + keys::ctrlC + typed("q") + script::pauseMark + typed("x"), [] {
            setColours(0, 7);
            moveCursor(5, 10);
            enterNumber("Weight ", Prompt::plain);
            printText(Channel::screen, "never");
        });
    // 130 is the shell's usual status for a program ended by Ctrl+C, 128 plus signal number 2.
    EXPECT_EQ(transcript.status, 130);
    EXPECT_FALSE(transcript.ranOutOfKeys);
    EXPECT_EQ(rowFrom(transcript, 5), "         Weight 55 g*Break*");
    EXPECT_EQ(rowFrom(transcript, 6), "");
    EXPECT_EQ(rowFrom(transcript, 7), "Hit any key to return to system");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{8, 1}));
    // The reply ends in column 20, so index 25 is the "k" of "*Break*", which must have the
    // entry's colours.
    EXPECT_EQ(transcript.final.cells[4][25].attr, makeAttr(0, 7)); // colours unchanged
    EXPECT_EQ(script::rowOf(transcript.waits.back(), 6).substr(0, 31), "Hit any key to return to system");
}

TEST(BreakKey, WithoutAConsoleEndsWithoutWaiting) {
    script::Transcript transcript = runConsole(typed("abc") + keys::ctrlC, [] {
        moveCursor(5, 1);
        enterText("", Prompt::plain);
    }, withoutConsole());
    // The break has the same status as with a terminal, but the line asking for a key is missing
    // and no further key is asked for.
    EXPECT_EQ(transcript.status, 130);
    EXPECT_FALSE(transcript.ranOutOfKeys);
    EXPECT_EQ(rowFrom(transcript, 5), "abc*Break*");
    EXPECT_EQ(rowFrom(transcript, 7), "");
}

TEST(KeyPoll, TakesOneKeyOfAnyKind) {
    script::Transcript transcript = runConsole(std::vector<int>{keys::f1, 'a', keys::ctrlEnd}, [] {
        // A function key and an editing key count as one key each, like the letter. Three calls
        // use up the script exactly, with one wait recorded for each.
        for (int i = 0; i < 3; ++i) waitForKey();
    });
    EXPECT_FALSE(transcript.ranOutOfKeys);
    EXPECT_EQ(transcript.waits.size(), 3u);
}

// ---- Printer ----

TEST(PrinterLines, EndInCarriageReturnAndLineFeedAndBreakAfter80) {
    // The printer breaks the line as soon as the 80th character is sent, unlike the screen, which
    // holds the wrap back. A line of exactly 80 therefore gets two line ends, its own and the one
    // from the break, which leaves an empty line on paper.
    const struct {
        std::size_t length;
        std::string bytes;
    } cases[] = {
        {79, std::string(79, 'p') + "\r\n"},
        {80, std::string(80, 'p') + "\r\n\r\n"},
        {81, std::string(80, 'p') + "\r\np\r\n"},
        {0, "\r\n"},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = runConsole({}, [&] {
            printLine(Channel::printer, std::string(c.length, 'p'));
            deliverCard("card");
        });
        EXPECT_EQ(transcript.printer, c.bytes) << c.length;
    }
}

TEST(PrinterLines, FollowTheItemRuleWithTheirOwnColumn) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(1, 70); // the screen's cursor has nothing to do with the printer's column
        printText(Channel::printer, std::string(75, '-'));
        printText(Channel::printer, "0123456789");    // 10 do not fit in the 5 left
        printNumber(Channel::printer, -3.25f, false);
        printMasked(Channel::printer, "####", 980.0f, true);
        printBlanks(Channel::printer, 83);
        printText(Channel::printer, "a\rb\bc");      // a carriage return always brings its line feed
        printLine(Channel::printer, std::string(79, 'z')); // column 1 after the backspace: 79 more make 80
        deliverCard("card");
    });
    // The number gives "-3.25 " and the mask " 980", hence two blanks between them, and the line
    // end follows. 83 blanks come down to 3. After "b", a backspace and "c" one column is used, so
    // the 79 letters fill the line, which breaks and then gets its own line end.
    EXPECT_EQ(transcript.printer, std::string(75, '-') + "\r\n0123456789-3.25  980\r\n   a\r\nb\bc" +
                                      std::string(79, 'z') + "\r\n\r\n");
    EXPECT_EQ(rowFrom(transcript, 1), "");
}

TEST(PrinterLines, MasksAndBlanksWrapCharacterByCharacter) {
    script::Transcript transcript = runConsole({}, [] {
        printText(Channel::printer, std::string(77, '.'));
        printMasked(Channel::printer, "+##.#", 10.26f, false);
        // "+10" fills columns 78 to 80 and ".3" opens the next line. Of the 79 blanks 78 complete
        // that line, and the last one goes with the bar onto the third.
        printBlanks(Channel::printer, 79);
        printText(Channel::printer, "|");
        deliverCard("card");
    });
    EXPECT_EQ(transcript.printer, std::string(77, '.') + "+10\r\n.3" + std::string(78, ' ') + "\r\n |");
}

// Nothing reaches the printer until the card is delivered, and then all of it as one job.
TEST(PrinterLines, TheCardGoesWholeAsOneJobWhenDelivered) {
    script::Transcript transcript = runConsole(typed("k"), [] {
        printLine(Channel::printer, "first");
        // A wait between two lines of a card must not send off the first line alone; both belong
        // to the job that deliverCard closes.
        waitForKey();
        printLine(Channel::printer, "second");
        deliverCard("vorlanx load card: 30-06");
        printLine(Channel::printer, "next card");
        deliverCard("vorlanx load card: .222");
    });
    EXPECT_EQ(transcript.printer, "first\r\nsecond\r\nnext card\r\n");
    ASSERT_EQ(transcript.printerJobs.size(), 2u);
    // The end is an offset into all the printed bytes: "first" and "second" with their line ends
    // take 7 + 8 = 15. What is printed after a delivery belongs to the next job.
    EXPECT_EQ(transcript.printerJobs[0].end, 15u);
    EXPECT_EQ(transcript.printerJobs[0].title, "vorlanx load card: 30-06");
    EXPECT_EQ(transcript.printerJobs[1].title, "vorlanx load card: .222");
}

// The expected wording of the offer, shared by the failure tests. It has to fit in one row of 80,
// or the last line would slip down and the row numbers in those tests would no longer hold.
const std::string offerFirstLine = "Hit R to print the card again, F to keep it in card.txt of this folder,";
const std::string offerLastLine = "any other key to return to system";

// The card of the printer failure tests, delivered from row 16 as the insert screen does.
void deliverTestCard() {
    // Column 1 of row 16 is an empty line, so a report starts on that very row and the tests can
    // count on it.
    moveCursor(16, 1);
    printLine(Channel::printer, "0123456789");
    deliverCard("test card");
}

TEST(PrinterFailures, AreReportedWithTheirMessageAndThreeWaysOn) {
    using platform::PrinterStatus;
    const struct {
        PrinterStatus status;
        const char* message;
    } cases[] = {
        {PrinterStatus::unavailable, "Device unavailable"}, {PrinterStatus::timeout, "Device timeout"},
        {PrinterStatus::outOfPaper, "Out of paper"},        {PrinterStatus::fault, "Device fault"},
        {PrinterStatus::ioError, "Device I/O error"},       {PrinterStatus::diskFull, "Disk full"},
        {PrinterStatus::stopped, "*Break*"},
    };
    for (const auto& c : cases) {
        script::Options options = failingPrinter(c.status);
        // The one key refuses the offer, which ends the run with status 1 before "never" is
        // printed. Nothing of the card counts as printed.
        script::Transcript transcript = runConsole(typed("x"), [] {
            setColours(2, 7);
            deliverTestCard();
            printText(Channel::screen, "never");
        }, options);
        EXPECT_EQ(transcript.status, 1) << c.message;
        EXPECT_EQ(transcript.printer, "") << c.message;
        EXPECT_EQ(rowFrom(transcript, 16), std::string(c.message) + " in printCard");
        EXPECT_EQ(rowFrom(transcript, 17), "") << c.message;
        EXPECT_EQ(rowFrom(transcript, 18), offerFirstLine) << c.message;
        EXPECT_EQ(rowFrom(transcript, 19), offerLastLine) << c.message;
        EXPECT_EQ(cursorOf(transcript.final), (Cursor{20, 1})) << c.message;
        // The report is written in the colours in force when the card was delivered; it does not
        // set its own.
        EXPECT_EQ(transcript.final.cells[15][0].attr, makeAttr(2, 7)) << c.message;
        EXPECT_FALSE(transcript.ranOutOfKeys) << c.message;
    }
    EXPECT_LE(offerFirstLine.size(), 80u);
}

// R sends the whole card again, as often as the printer refuses; once it is taken the report is gone
// and the screen and cursor are as after a card taken at once. Any other key ends the run there.
TEST(PrinterFailures, RPrintsTheCardAgainAndTakenLeavesNoReport) {
    // The same body with a printer that takes the card at the first try. Its screen and cursor are
    // the measure for the runs that needed an R.
    const script::Transcript taken = runConsole({}, [] {
        deliverTestCard();
        printText(Channel::screen, "went on");
        endCalculator(platform::exitNormal);
    });
    const struct {
        const char* keys;
        // How many tries fail before the printer takes the card. Three refusals need three times
        // R, and the fourth try prints; with "Rx" the second try fails too and x gives up. Ctrl+C
        // at the report is a key like any other and ends with status 1, not 130.
        int refusals;
        bool printed;
        const char* name;
    } cases[] = {
        {"R", 1, true, "capital R once"},
        {"r", 1, true, "small r once"},
        {"RRR", 3, true, "refused three times"},
        {"Rx", 2, false, "another key at the second report"},
        {"x", 1, false, "another key"},
        {"\r", 1, false, "Enter"},
        {"\x03", 1, false, "Ctrl+C"},
    };
    for (const auto& c : cases) {
        script::Options options = failingPrinter(platform::PrinterStatus::timeout);
        options.printerRefusals = c.refusals;
        std::vector<int> keys;
        // Keys waiting when a report appears are thrown away, so each key needs a pause mark in
        // front of it to count as typed after its report.
        for (const char* key = c.keys; *key != '\0'; ++key) keys = keys + script::pauseMark + *key;
        script::Transcript transcript = runConsole(keys, [] {
            deliverTestCard();
            printText(Channel::screen, "went on");
            endCalculator(platform::exitNormal);
        }, options);
        EXPECT_EQ(transcript.printer, c.printed ? "0123456789\r\n" : "") << c.name;
        EXPECT_EQ(transcript.printerJobs.size(), c.printed ? 1u : 0u) << c.name;
        EXPECT_EQ(transcript.status, c.printed ? 0 : 1) << c.name;
        EXPECT_FALSE(transcript.ranOutOfKeys) << c.name;
        // Every report, the first and those after an R, is written in the same rows.
        for (const auto& wait : transcript.waits) {
            EXPECT_EQ(withoutTrailingBlanks(script::rowOf(wait, 15)), "Device timeout in printCard") << c.name;
            EXPECT_EQ(withoutTrailingBlanks(script::rowOf(wait, 18)), offerLastLine) << c.name;
            EXPECT_EQ(withoutTrailingBlanks(script::rowOf(wait, 19)), "") << c.name;
        }
        if (c.printed) {
            // Comparing every row, and not just the report's, catches a leftover of the report or
            // the offer as well as a screen that was scrolled meanwhile.
            for (int row = 0; row < platform::screenRows; ++row)
                EXPECT_EQ(transcript.row(row), taken.row(row)) << c.name << ", row " << row + 1;
            EXPECT_EQ(cursorOf(transcript.final), cursorOf(taken.final)) << c.name;
        }
    }
}

// F keeps the card in card.txt of the current folder and says where; the run goes on and may end
// normally. A file that cannot take it gives the report again, with F's own failure.
TEST(PrinterFailures, FKeepsTheCardInAFileAndSaysWhere) {
    const struct {
        const char* keys;
        platform::PrinterStatus keepFailure;
        bool kept;
        const char* report; // on row 16 at the last wait
        const char* name;
    } cases[] = {
        {"F", platform::PrinterStatus::ok, true, "Device timeout in printCard", "capital F"},
        {"f", platform::PrinterStatus::ok, true, "Device timeout in printCard", "small f"},
        {"Fx", platform::PrinterStatus::unavailable, false, "Device unavailable in keepCard", "a folder that takes no file"},
        {"FF", platform::PrinterStatus::diskFull, false, "Disk full in keepCard", "a full disk, F again"},
    };
    for (const auto& c : cases) {
        // Two separate failures are set: the printer's, which brings up the report, and the
        // file's, which decides whether F succeeds. A failed F gives a report that names keepCard
        // in place of printCard.
        script::Options options = failingPrinter(platform::PrinterStatus::timeout);
        options.keepFailure = c.keepFailure;
        options.keptFolder = "/home/me/desk";
        std::vector<int> keys;
        for (const char* key = c.keys; *key != '\0'; ++key) keys = keys + script::pauseMark + *key;
        script::Transcript transcript = runConsole(keys, [] {
            deliverTestCard();
            moveCursor(23, 10);
            printText(Channel::screen, "Another bullet  ? ");
            endCalculator(platform::exitNormal);
        }, options);
        EXPECT_EQ(transcript.printer, "") << c.name;
        // The file gets the same bytes the printer would have had, with carriage return and line
        // feed. When keeping fails it stays empty.
        EXPECT_EQ(transcript.kept, c.kept ? "0123456789\r\n" : "") << c.name;
        ASSERT_FALSE(transcript.waits.empty()) << c.name;
        EXPECT_EQ(withoutTrailingBlanks(script::rowOf(transcript.waits.back(), 15)), c.report) << c.name;
        if (c.kept) {
            EXPECT_EQ(transcript.status, 0) << c.name;
            EXPECT_EQ(rowFrom(transcript, 16), "The card is kept in /home/me/desk/card.txt") << c.name;
            // The notice replaces the report on row 16 and the offer below it is blanked, so the
            // screen is clean down to the question the body writes on row 23.
            for (int row = 17; row <= 22; ++row) EXPECT_EQ(rowFrom(transcript, row), "") << c.name << ", row " << row;
            EXPECT_EQ(rowFrom(transcript, 23), "         Another bullet  ?") << c.name;
        } else {
            // After "Fx" the x ends the run with status 1. After "FF" a third report waits for a
            // key the script no longer has, and a run that is out of keys has status -1.
            EXPECT_EQ(transcript.status, c.keys[1] == 'x' ? 1 : -1) << c.name;
        }
    }
}

// A folder's path too long for two rows keeps its end in the note, so the question after the card
// keeps its row.
TEST(PrinterFailures, TheNoteOfALongPathKeepsItsEndOnTwoRows) {
    script::Options options = failingPrinter(platform::PrinterStatus::timeout);
    const std::string folder = "/home/me/" + std::string(150, 'd') + "/results";
    options.keptFolder = folder;
    script::Transcript transcript = runConsole({script::pauseMark, 'F'}, [] {
        deliverTestCard();
        moveCursor(23, 10);
        printText(Channel::screen, "Another bullet  ? ");
        endCalculator(platform::exitNormal);
    }, options);
    const std::string note = "The card is kept in ..." + (folder + "/card.txt").substr(folder.size() + 9 - 137);
    ASSERT_EQ(note.size(), 160u);
    EXPECT_EQ(rowFrom(transcript, 16), note.substr(0, 80));
    EXPECT_EQ(rowFrom(transcript, 17), note.substr(80));
    EXPECT_TRUE(note.ends_with("dd/results/card.txt"));
    for (int row = 18; row <= 22; ++row) EXPECT_EQ(rowFrom(transcript, row), "") << "row " << row;
    EXPECT_EQ(rowFrom(transcript, 23), "         Another bullet  ?");
}

// The printer's own words follow its name; a printer without a name gives only the operation. A
// report is held to two rows, so its offer keeps its rows whatever the printer said.
TEST(PrinterFailures, TheReportSaysWhyInThePrintersWordsOnTwoRowsAtMost) {
    // Far more than two rows can hold. The text up to "(office: " takes 41 columns, so 39 letters
    // complete row 16; row 17 gets 77 more and "..." to make 80. The second row of the report
    // moves the offer from row 18 to row 19.
    const std::string longReason(300, 'w');
    const struct {
        const char* destination;
        std::string reason;
        std::string row16;
        std::string row17;
        int offerRow;
    } cases[] = {
        {"office, from -P", "toner change", "Device unavailable in printCard (office, from -P: toner change)", "", 18},
        {"office, from LPDEST", "", "Device unavailable in printCard (office, from LPDEST)", "", 18},
        {"", "", "Device unavailable in printCard", "", 18},
        // The system's names and words are UTF-8; the screen holds their characters (code page 437:
        // 130 é, 171 ½), not their bytes. A character the PC lacks is a question mark; a byte that is
        // no UTF-8 stays the code it is.
        {"café, from LPDEST", "bac ½ vide’", "Device unavailable in printCard (caf\x82, from LPDEST: bac \xab vide?)", "",
         18},
        {"/tmp/jos\xc3", "", "Device unavailable in printCard (/tmp/jos\xc3)", "", 18},
        {"office", longReason, "Device unavailable in printCard (office: " + std::string(39, 'w'),
         std::string(77, 'w') + "...", 19},
    };
    for (const auto& c : cases) {
        script::Options options = failingPrinter(platform::PrinterStatus::unavailable);
        options.printerDestination = c.destination;
        options.printerReason = c.reason;
        script::Transcript transcript = runConsole(typed("x"), deliverTestCard, options);
        EXPECT_EQ(rowFrom(transcript, 16), c.row16);
        EXPECT_EQ(rowFrom(transcript, 17), c.row17) << c.row16;
        EXPECT_EQ(rowFrom(transcript, c.offerRow), offerFirstLine) << c.row16;
        EXPECT_EQ(rowFrom(transcript, c.offerRow + 1), offerLastLine) << c.row16;
        EXPECT_EQ(transcript.status, 1) << c.row16;
    }
}

// Without a console to ask on, the report is followed by the end at once.
TEST(PrinterFailures, WithoutAConsoleEndTheRunAfterTheReport) {
    // False leaves the run without a terminal. The report then stands alone on row 16 with the
    // cursor below it, and no wait is recorded.
    script::Options options = failingPrinter(platform::PrinterStatus::fault, false);
    script::Transcript transcript = runConsole({}, deliverTestCard, options);
    EXPECT_EQ(transcript.status, 1);
    EXPECT_TRUE(transcript.waits.empty());
    EXPECT_EQ(rowFrom(transcript, 16), "Device fault in printCard");
    EXPECT_EQ(rowFrom(transcript, 18), "");
    EXPECT_EQ(cursorOf(transcript.final), (Cursor{17, 1}));
}

// Ctrl+C while a printer keeps the program waiting breaks the sending off into the report, so the
// card can still be kept.
TEST(PrinterFailures, CtrlCWhileThePrinterWaitsBreaksOffIntoTheReport) {
    script::Options options;
    options.printerWaits = true;
    // Ctrl+C is used up by the waiting printer and does not end the program with 130. The pause
    // mark then lets F count as an answer to the report, and the run ends normally with the card
    // kept.
    script::Transcript transcript = runConsole(std::vector<int>{keys::ctrlC, script::pauseMark, 'F'}, [] {
        deliverTestCard();
        endCalculator(platform::exitNormal);
    }, options);
    // One wait in all, the one at the report: breaking off the sending is not recorded as a wait
    // for a key.
    ASSERT_EQ(transcript.waits.size(), 1u);
    EXPECT_EQ(withoutTrailingBlanks(script::rowOf(transcript.waits[0], 15)), "*Break* in printCard");
    EXPECT_EQ(transcript.kept, "0123456789\r\n");
    EXPECT_EQ(transcript.status, 0);
}

TEST(FailureReport, KeysTypedBeforeItDoNotDismissIt) {
    // "early" is typed before the report: thrown away; the key after the pause ends the wait.
    script::Transcript transcript = runConsole(typed("early") + script::pauseMark, [] {
        // The "x" leaves the cursor in column 6, so the report has to start a new line first. That
        // line end, the report's own and the empty row scroll three times, which takes "x" from
        // row 24 to row 21 and the report to row 22.
        moveCursor(24, 5);
        printText(Channel::screen, "x");
        failRunTime("Device fault", "printLine");
    });
    // The script holds nothing after the pause mark, so the wait runs out of keys and the status
    // is -1. Had one of the letters of "early" been accepted, the run would have ended by itself
    // and both checks would fail.
    EXPECT_EQ(transcript.status, -1);
    EXPECT_TRUE(transcript.ranOutOfKeys);
    // Near the bottom the report scrolls the screen like any output.
    EXPECT_EQ(rowFrom(transcript, 21), "    x");
    EXPECT_EQ(rowFrom(transcript, 22), "Device fault in printLine");
    EXPECT_EQ(rowFrom(transcript, 24), "Hit any key to return to system");
}

TEST(Ending, EndCalculatorEndsWithStatus0AndLeavesTheScreen) {
    script::Transcript transcript = runConsole({}, [] {
        moveCursor(3, 3);
        printText(Channel::screen, "left");
        // The call does not return. "never" would have been joined to "left" on row 3, so the
        // check of that row also shows that nothing after the call ran.
        endCalculator(platform::exitNormal);
        printText(Channel::screen, "never");
    });
    EXPECT_EQ(transcript.status, 0);
    EXPECT_EQ(rowFrom(transcript, 3), "  left");
}

} // namespace
