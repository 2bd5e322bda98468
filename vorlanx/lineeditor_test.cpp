/*
 * Checks the line editor at two levels. The Editor fixture hands keys directly to applyKey and
 * compares the text, the cursor and the screen cells, covering editing keys, earlier texts,
 * wrapping, scrolling and the length limit. The EditorBell tests run readEntryLine under the
 * scripted backend, because only that counts the bells. Both kinds share the global screen, so the
 * fixture's startAt resets it before each entry.
 */
#include "vorlanx/lineeditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "platform/terminal.h"

using namespace vorlanx;

namespace {

constexpr std::uint8_t blackOnWhite = platform::makeAttr(0, 7);

// An editor on a fresh screen whose rows 1 to 24 scroll, started at the given cell.
class Editor : public ::testing::Test {
protected:
    LineEditor editor;

    // The cursor has to be set before startEditor, which takes the entry's start from it. Calling
    // this again within a test gives a fresh screen and a fresh entry.
    void startAt(int row, int col, std::uint8_t attr = blackOnWhite, const std::vector<std::string>& earlier = {}) {
        platform::resetScreen();
        platform::setScrollArea(0, 23);
        platform::setCursor(row, col);
        startEditor(editor, attr, earlier);
    }
    // Returns the outcome of the last key only, so a key that ends the entry has to come last in
    // the list to be seen.
    EditOutcome type(const std::vector<int>& keys) {
        EditOutcome outcome = EditOutcome::editing;
        for (int key : keys) outcome = applyKey(editor, key);
        return outcome;
    }
    static std::string row(int row) { return script::rowOf(platform::screen, row); }
    // Read from the screen and not from the editor, so it checks what placeCursor really did.
    static CellPosition cursor() { return {platform::screen.cursorRow, platform::screen.cursorCol}; }
    // Each case on a fresh entry at row 5: the text, the cursor and the row as the keys leave them.
    template <typename Cases> void expectEdits(const Cases& cases);
};

// Lets a case be written as typed text followed by keys. The list is taken by value, so the one on
// the left is not changed.
std::vector<int> operator+(std::vector<int> keys, int key) {
    keys.push_back(key);
    return keys;
}
std::vector<int> typed(const char* text) { return script::keysOf(text); }

struct KeyCase {
    const char* name;
    std::vector<int> keys;
    const char* text;
    std::size_t cursor;
    std::vector<std::string> earlier = {}; // the entry's earlier texts, oldest first
};


// Defined here and not in the class because it needs KeyCase, which is declared after the fixture.
template <typename Cases> void Editor::expectEdits(const Cases& cases) {
    for (const KeyCase& c : cases) {
        startAt(5, 0, blackOnWhite, c.earlier);
        EXPECT_EQ(type(c.keys), EditOutcome::editing) << c.name;
        EXPECT_EQ(editor.text, c.text) << c.name;
        EXPECT_EQ(editor.cursor, c.cursor) << c.name;
        // The entry starts at column 0 and the cases stay shorter than a row, so the cursor's
        // column equals its index in the text.
        EXPECT_EQ(cursor(), (CellPosition{5, static_cast<int>(c.cursor)})) << c.name;
        // The whole row is compared, so a character left behind by a longer text fails the case.
        EXPECT_EQ(row(5), std::string(c.text) + std::string(80 - std::string(c.text).size(), ' ')) << c.name;
    }
}

TEST_F(Editor, KeysEditTheEntry) {
    using namespace keys;
    // Each case gives the keys, then the text and cursor index they leave. In "overwrite replaces"
    // two Lefts take the cursor from 3 to 1, X replaces the b and the cursor moves to 2. In the
    // last case 127 is the only one of the extra codes to be typed; the others are below 32 or
    // above 255 and have no handler.
    const KeyCase cases[] = {
        {"typing appends", typed("abc"), "abc", 3},
        {"overwrite replaces", typed("abc") + left + left + 'X', "aXc", 2},
        {"insert inserts", typed("abc") + left + left + insert + 'X', "aXbc", 2},
        {"insert toggles back", typed("abc") + home + insert + insert + 'X', "Xbc", 1},
        {"backspace deletes left", typed("abc") + left + backspace, "ac", 1},
        {"backspace at the start", typed("abc") + home + backspace, "abc", 0},
        {"del deletes at the cursor", typed("abc") + home + del, "bc", 0},
        {"del at the end", typed("abc") + del, "abc", 3},
        {"left stops at the start", typed("ab") + left + left + left, "ab", 0},
        {"right moves inside", typed("abc") + home + right, "abc", 1},
        {"right at the end appends a blank", typed("ab") + right + right, "ab  ", 4},
        {"home and end", typed("abc") + home + end, "abc", 3},
        {"ctrl+left to the word start", typed("abc  def gh") + ctrlLeft, "abc  def gh", 9},
        {"ctrl+left twice", typed("abc  def gh") + ctrlLeft + ctrlLeft, "abc  def gh", 5},
        {"ctrl+left from inside a word", typed("abc def") + left + ctrlLeft, "abc def", 4},
        {"ctrl+left at the start", typed("  abc") + home + ctrlLeft, "  abc", 0},
        {"ctrl+right to the next word", typed("abc  def") + home + ctrlRight, "abc  def", 5},
        {"ctrl+right past the last word", typed("abc  def") + home + ctrlRight + ctrlRight, "abc  def", 8},
        {"ctrl+end erases to the end", typed("abcdef") + home + right + right + ctrlEnd, "ab", 2},
        {"esc erases everything", typed("abc") + left + escape, "", 0},
        {"typing after esc", typed("abc") + escape + 'x', "x", 1},
        {"tab to the next multiple of 8", typed("ab") + tab, "ab      ", 8},
        {"tab from a multiple of 8", typed("abcdefgh") + tab, "abcdefgh        ", 16},
        {"tab overwrites like blanks", typed("abcdefghij") + home + tab, "        ij", 8},
        {"tab inserts like blanks", typed("ab") + home + insert + tab, "        ab", 8},
        {"up and down change nothing", typed("abc") + left + up + down, "abc", 2},
        {"unlisted keys are ignored",
         typed("ab") + f1 + pageUp + pageDown + f12 + 1 + 4 + 10 + 127 + 0 + -5 + 0x1ff, "ab\x7f", 3},
    };
    expectEdits(cases);
}

// Up steps back through the entry's earlier texts, Down forward to what was being typed; each text
// keeps the edits made to it, and a shorter one leaves no trace of the longer one on the row.
TEST_F(Editor, UpAndDownStepThroughTheEarlierTexts) {
    using namespace keys;
    // The last list in a case holds the earlier texts, oldest first. In "the earlier text keeps
    // its edits" Up shows 55, the 0 makes it 550, Down stores that and shows the empty entry, and
    // Up brings 550 back. Going back to "abc" puts the cursor at 3, not at the 2 where it was
    // left, because a change of text moves it to the end. The text 15O ends in a letter, which
    // sets it apart from 150.
    const KeyCase cases[] = {
        {"up brings the earlier text, cursor at its end", {up}, "55", 2, {"55"}},
        {"up replaces what is typed", typed("123456") + up, "55", 2, {"55"}},
        {"down goes back to what was typed", typed("abc") + left + up + down, "abc", 3, {"55"}},
        {"what was typed keeps its edits", typed("7") + up + down + '8', "78", 2, {"55"}},
        {"the earlier text keeps its edits", {up, '0', down, up}, "550", 3, {"55"}},
        {"a second up has nothing older", {up, up}, "55", 2, {"55"}},
        {"down at what is typed stays", typed("ab") + down, "ab", 2, {"55"}},
        {"the brought text is edited like a typed one", {up, home, '6'}, "65", 1, {"55"}},
        {"insert mode stays on", {insert, up, home, 'x'}, "x55", 1, {"55"}},
        {"esc erases the brought text", {up, escape}, "", 0, {"55"}},
        {"the newest first", {up}, "15O", 3, {"150", "15O"}},
        {"then the older one", {up, up}, "150", 3, {"150", "15O"}},
        {"and back down", {up, up, down}, "15O", 3, {"150", "15O"}},
        {"nothing earlier: up changes nothing", typed("abc") + left + up, "abc", 2, {}},
        {"an empty earlier text is a text too", typed("abc") + up, "", 0, {""}},
    };
    expectEdits(cases);
}

// A brought-back text runs past column 80 like a typed one, and a shorter one blanks what it no
// longer covers on the row below.
TEST_F(Editor, ABroughtTextWrapsAndGoingBackBlanksTheRest) {
    // From column 74 six characters fit on row 7 and the other four go to row 8, which leaves the
    // cursor at column 4 there.
    startAt(7, 74, blackOnWhite, {"0123456789"});
    type({keys::up});
    EXPECT_EQ(row(7).substr(74), "012345");
    EXPECT_EQ(row(8).substr(0, 5), "6789 ");
    EXPECT_EQ(cursor(), (CellPosition{8, 4}));
    // Going back to the empty text has to blank all ten cells on both rows and return the cursor
    // to the start.
    type({keys::down});
    EXPECT_EQ(row(7).substr(74), "      ");
    EXPECT_EQ(row(8).substr(0, 5), "     ");
    EXPECT_EQ(cursor(), (CellPosition{7, 74}));
}

TEST_F(Editor, EnterAndCtrlCEndTheEntryWithTheCursorAtItsEnd) {
    startAt(3, 10);
    // Home puts the cursor at column 10 first, so column 14 shows that Enter itself moved it
    // behind the four characters.
    EXPECT_EQ(type(typed("abcd") + keys::home + keys::enter), EditOutcome::entered);
    EXPECT_EQ(cursor(), (CellPosition{3, 14}));
    startAt(3, 10);
    EXPECT_EQ(type(typed("abcd") + keys::left + keys::left + keys::ctrlC), EditOutcome::broken);
    EXPECT_EQ(cursor(), (CellPosition{3, 14}));
    // Ctrl+C ends the entry but does not clear what was typed.
    EXPECT_EQ(editor.text, "abcd");
}

TEST_F(Editor, RedrawsFromTheChangeAndBlanksWhatIsNoLongerCovered) {
    startAt(2, 4);
    platform::screen.cells[2][11] = {'#', 0x07}; // past the entry's end: never touched
    // The six letters cover columns 4 to 9. After Del five are left, so column 9 must be blanked
    // while the mark at 11 stays.
    type(typed("abcdef") + keys::home + keys::del);
    EXPECT_EQ(row(2).substr(0, 12), "    bcdef  #");
    EXPECT_EQ(platform::screen.cells[2][9], (platform::Cell{' ', blackOnWhite}));
    // Insert mode pushes the five letters right by two. Seven characters now end at column 10,
    // directly before the mark.
    type({keys::insert, 'X', 'Y'});
    EXPECT_EQ(row(2).substr(0, 12), "    XYbcdef#");
    type({keys::escape});
    EXPECT_EQ(row(2).substr(0, 12), "           #");
    EXPECT_EQ(platform::screen.cells[2][4].attr, blackOnWhite);
    EXPECT_EQ(platform::screen.cells[2][11].attr, 0x07);
}

TEST_F(Editor, EchoWrapsAtColumn80LikeOutput) {
    startAt(7, 74);
    type(typed("0123456789"));
    EXPECT_EQ(row(7).substr(74), "012345");
    EXPECT_EQ(row(8).substr(0, 5), "6789 ");
    EXPECT_EQ(cursor(), (CellPosition{8, 4}));
    type({keys::home});
    EXPECT_EQ(cursor(), (CellPosition{7, 74}));
    // Four Lefts from index 10 reach index 6, the first character on row 8; one more crosses back
    // to the last column of row 7.
    type({keys::end, keys::left, keys::left, keys::left, keys::left});
    EXPECT_EQ(cursor(), (CellPosition{8, 0}));
    type({keys::left});
    EXPECT_EQ(cursor(), (CellPosition{7, 79}));
    type({keys::right});
    EXPECT_EQ(cursor(), (CellPosition{8, 0}));
}

TEST_F(Editor, AnEntryThatFillsItsLastRowLeavesAPendingWrap) {
    startAt(4, 70);
    type(typed("0123456789"));
    // The tenth character fills column 79. The cursor stays on row 4 at column 80, and nothing is
    // moved or written on row 5 yet.
    EXPECT_EQ(cursor(), (CellPosition{4, 80}));
    EXPECT_EQ(row(5), std::string(80, ' '));
    type({keys::left});
    EXPECT_EQ(cursor(), (CellPosition{4, 79}));
    // X replaces the last character, and the cursor goes back to the pending wrap.
    type({'X'});
    EXPECT_EQ(cursor(), (CellPosition{4, 80}));
    EXPECT_EQ(editor.text, "012345678X");
}

TEST_F(Editor, AnEntryStartedAtAPendingWrapBeginsOnTheNextRow) {
    startAt(6, 80);
    EXPECT_EQ(cursor(), (CellPosition{6, 80}));
    type({'x'});
    EXPECT_EQ(platform::screen.cells[7][0].code, 'x');
    EXPECT_EQ(cursor(), (CellPosition{7, 1}));
    type({keys::backspace});
    // Once the only character is deleted the cursor returns to the start at column 80, not to the
    // cell on row 7 where the character stood.
    EXPECT_EQ(cursor(), (CellPosition{6, 80}));
    EXPECT_EQ(platform::screen.cells[7][0].code, ' ');
}

TEST_F(Editor, AnEntryReachingPastRow24ScrollsOnceAndKeepsItsCells) {
    startAt(23, 70);
    // Two marks tell what scrolled: the m inside the area rises one row with each scroll, and the
    // z on row 24 lies below the area and must stay.
    platform::screen.cells[10][0].code = 'm';
    platform::screen.cells[24][0].code = 'z';
    // Ten characters fill row 23 from column 70. The eleventh scrolls the area, which lifts those
    // ten to row 22, and goes to the start of row 23.
    type(typed("0123456789ABCDEFGHIJ"));
    EXPECT_EQ(platform::screen.cells[9][0].code, 'm'); // one scroll
    EXPECT_EQ(row(22).substr(70), "0123456789");
    EXPECT_EQ(row(23).substr(0, 10), "ABCDEFGHIJ");
    EXPECT_EQ(row(24)[0], 'z');
    EXPECT_EQ(cursor(), (CellPosition{23, 10}));
    type({keys::home});
    EXPECT_EQ(cursor(), (CellPosition{22, 70}));
    // Escape empties the text but keeps the cells it reached, and the second typing below depends
    // on that.
    type({keys::escape});
    EXPECT_EQ(row(23).substr(0, 10), std::string(10, ' '));
    type(typed("0123456789ABCDEFGHIJ"));
    EXPECT_EQ(platform::screen.cells[9][0].code, 'm'); // the same cells: no second scroll
    EXPECT_EQ(row(23).substr(0, 10), "ABCDEFGHIJ");
    EXPECT_EQ(platform::screen.cells[23][79].attr, blackOnWhite); // the row scrolled in, blanked in the entry's colours
}

TEST_F(Editor, HoldsAtMost255Characters) {
    startAt(1, 0);
    // From row 1 the 255 characters take three full rows and 15 columns of a fourth, so no scroll
    // is involved.
    type(std::vector<int>(300, 'q'));
    EXPECT_EQ(editor.text, std::string(255, 'q'));
    // Right, the first blank of Tab and the inserted r are each refused, as the entry is full.
    // Insert mode is still on afterwards, and the next Insert key turns it off.
    type({keys::right, keys::tab, keys::home, keys::insert, 'r'});
    EXPECT_EQ(editor.text, std::string(255, 'q')); // neither a blank appended nor a character inserted
    type({keys::insert, 'r'});
    EXPECT_EQ(editor.text, "r" + std::string(254, 'q')); // overwriting never makes it longer
    // Backspace leaves 254 characters. Tab wants two blanks to reach 256, but only the first fits.
    type({keys::end, keys::backspace, keys::tab});
    EXPECT_EQ(editor.text, "r" + std::string(253, 'q') + " ");
}

// The bell needs the scripted backend, which counts it.
TEST(EditorBell, RingsForEveryRefusedKeyAndForUpAndDown) {
    // A refused character rings once each time: 300 typed against a limit of 255 gives 45 bells.
    // Tab from 254 places one blank and rings for the second. No earlier texts are given, so Up
    // and Down ring once each. The key the PC lacks rings and adds nothing, which leaves the three
    // characters 857.
    const struct {
        const char* name;
        std::vector<int> keys;
        int bells;
        std::size_t length;
    } cases[] = {
        {"a 256th character", std::vector<int>(256, 'a'), 1, 255},
        {"a paste of 300", std::vector<int>(300, 'a'), 45, 255},
        {"right at the limit", std::vector<int>(255, 'a') + keys::right, 1, 255},
        {"tab at the limit", std::vector<int>(254, 'a') + keys::tab, 1, 255},
        {"up and down", typed("ab") + keys::up + keys::down, 2, 2},
        {"255 exactly", std::vector<int>(255, 'a'), 0, 255},
        {"a character the PC lacks", typed("8") + keys::lacking + '5' + '7', 1, 3},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = script::run(c.keys + keys::enter, [] {
            platform::setScrollArea(0, 23);
            EnteredLine line = readEntryLine(blackOnWhite);
            // The exit status carries the length of the entry out of the scripted run, where the
            // transcript can be checked for it.
            platform::endProgram(static_cast<int>(line.text.size()));
        });
        EXPECT_EQ(transcript.bells, c.bells) << c.name;
        EXPECT_EQ(transcript.status, static_cast<int>(c.length)) << c.name;
    }
}

// With earlier texts, Up rings only past the oldest and Down only at what is being typed.
TEST(EditorBell, RingsOnlyPastTheEndsOfTheEarlierTexts) {
    // The earlier texts are 55 and then 55.5, so the first Up shows 55.5, the second 55, and the
    // third finds nothing older and rings.
    const struct {
        const char* name;
        std::vector<int> keys;
        int bells;
        const char* text;
    } cases[] = {
        {"up once", {keys::up}, 0, "55.5"},
        {"up past the oldest", {keys::up, keys::up, keys::up}, 1, "55"},
        {"down at what is typed", typed("6") + keys::down, 1, "6"},
        {"up and back down", typed("6") + keys::up + keys::down, 0, "6"},
    };
    for (const auto& c : cases) {
        script::Transcript transcript = script::run(c.keys + keys::enter, [] {
            platform::setScrollArea(0, 23);
            // The entry starts at the top left corner, so row 0 of the transcript holds the entry
            // and nothing else.
            platform::setCursor(0, 0);
            readEntryLine(blackOnWhite, {"55", "55.5"});
        });
        EXPECT_EQ(transcript.bells, c.bells) << c.name;
        // Comparing the full row also shows that going from 55.5 to 55 blanked the two cells no
        // longer covered.
        EXPECT_EQ(transcript.row(0), std::string(c.text) + std::string(80 - std::string(c.text).size(), ' ')) << c.name;
    }
}

} // namespace
