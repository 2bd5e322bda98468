/*
 * Turns key codes into edits of one entry and writes its echo straight into the platform's screen
 * cells. readEntryLine starts an editor at the screen's cursor and feeds it keys; applyKey sends
 * each key to typeCharacter or to its handler in keyTable, then places the cursor. Handlers share
 * the LineEditor: they change text and cursor first, then call redrawFrom when characters changed.
 * The list of cells only grows during an entry, even when the text shrinks, so retyping never
 * scrolls again.
 */
#include "vorlanx/lineeditor.h"

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace vorlanx {

namespace {

constexpr std::size_t tabWidth = 8;

// The entry's cells lie inside the scrolling area unless it began on a row below it.
void scrollEntry(LineEditor& editor) {
    platform::scrollUp(editor.attr);
    const int top = platform::screen.scrollTop;
    const int bottom = platform::screen.scrollBottom;
    // The scroll moves the screen's contents but not the positions stored here, so these must
    // follow it. With the area's top at row 0, a cell there becomes row -1, which showCell skips.
    auto lift = [&](CellPosition& position) {
        if (position.row >= top && position.row <= bottom) --position.row;
    };
    lift(editor.start);
    for (CellPosition& position : editor.cells) lift(position);
}

// Where a character goes after one in the last column: the same rule as a line end of the screen.
CellPosition belowRow(LineEditor& editor, int row) {
    const int bottom = platform::screen.scrollBottom;
    // With the bottom at row 23, row 22 gives {23, 0}; row 23 scrolls first and also gives {23,
    // 0}, the full row now standing at 22. An entry below the area continues on the area's bottom
    // row too.
    if (row >= bottom) {
        scrollEntry(editor);
        return {bottom, 0};
    }
    return {row + 1, 0};
}

// The screen scrolls when the entry first reaches past the area, never again for the same cells.
void reachCells(LineEditor& editor, std::size_t count) {
    while (editor.cells.size() < count) {
        CellPosition next;
        if (editor.cells.empty()) {
            // An entry begun at column 80 puts its first character on the next row: start {6, 80}
            // gives {7, 0}. start itself stays, so an emptied entry returns to it.
            next = editor.start.col < platform::screenCols ? editor.start : belowRow(editor, editor.start.row);
        } else {
            const CellPosition last = editor.cells.back();
            next = last.col + 1 < platform::screenCols ? CellPosition{last.row, last.col + 1} : belowRow(editor, last.row);
        }
        // Added only after belowRow, whose scroll lifts the stored cells; next is already a
        // position after the scroll.
        editor.cells.push_back(next);
    }
}

void showCell(CellPosition position, char code, std::uint8_t attr) {
    if (position.row < 0 || position.row >= platform::screenRows) return;
    platform::screen.cells[position.row][position.col] = platform::Cell{static_cast<std::uint8_t>(code), attr};
}

// After a change at index from, everything from there on may have moved: rewrite it, and blank
// the cells the shorter entry no longer covers.
void redrawFrom(LineEditor& editor, std::size_t from) {
    // This must come before any drawing, as it may scroll and so change the positions of cells
    // already reached.
    reachCells(editor, editor.text.size());
    for (std::size_t at = from; at < editor.text.size(); ++at) showCell(editor.cells[at], editor.text[at], editor.attr);
    // shown still holds the length drawn last time. Deleting one of six characters leaves five to
    // rewrite and cell 5 to blank.
    for (std::size_t at = editor.text.size(); at < editor.shown; ++at) showCell(editor.cells[at], ' ', editor.attr);
    editor.shown = editor.text.size();
}

// At the end of an entry whose last character filled column 80 the cursor is a pending wrap, so a
// line end after it moves down one row only.
CellPosition cursorPosition(const LineEditor& editor) {
    if (editor.cursor < editor.text.size()) return editor.cells[editor.cursor];
    if (editor.text.empty()) return editor.start;
    const CellPosition last = editor.cells[editor.text.size() - 1];
    return {last.row, last.col + 1};
}

void placeCursor(const LineEditor& editor) {
    CellPosition position = cursorPosition(editor);
    // A cursor whose row has scrolled off the top waits at the top left corner.
    if (position.row < 0) position = {0, 0};
    platform::setCursor(position.row, position.col);
}

// False when the limit refused the character.
bool typeCharacter(LineEditor& editor, char code) {
    // Replacing a character never lengthens the entry, so the limit is tested only on the other
    // path, which also serves overwrite mode at the end of the text.
    if (editor.cursor < editor.text.size() && !editor.insertMode) {
        editor.text[editor.cursor] = code;
    } else {
        if (editor.text.size() >= entryLimit) {
            platform::ringBell();
            return false;
        }
        editor.text.insert(editor.cursor, 1, code);
    }
    ++editor.cursor;
    redrawFrom(editor, editor.cursor - 1);
    return true;
}

bool isBlank(char code) { return code == ' '; }

EditOutcome enter(LineEditor& editor) {
    // applyKey places the cursor after this, so whatever is printed next starts behind the whole
    // entry and not inside it.
    editor.cursor = editor.text.size();
    return EditOutcome::entered;
}

EditOutcome breakEntry(LineEditor& editor) {
    editor.cursor = editor.text.size();
    return EditOutcome::broken;
}

EditOutcome deleteLeft(LineEditor& editor) {
    if (editor.cursor == 0) return EditOutcome::editing;
    --editor.cursor;
    editor.text.erase(editor.cursor, 1);
    redrawFrom(editor, editor.cursor);
    return EditOutcome::editing;
}

EditOutcome deleteAtCursor(LineEditor& editor) {
    if (editor.cursor == editor.text.size()) return EditOutcome::editing;
    editor.text.erase(editor.cursor, 1);
    redrawFrom(editor, editor.cursor);
    return EditOutcome::editing;
}

EditOutcome moveLeft(LineEditor& editor) {
    if (editor.cursor > 0) --editor.cursor;
    return EditOutcome::editing;
}

EditOutcome moveRight(LineEditor& editor) {
    if (editor.cursor < editor.text.size()) {
        ++editor.cursor;
    } else {
        // The appended blank goes through typeCharacter, so at the limit it rings the bell and the
        // entry stays as it is.
        typeCharacter(editor, ' ');
    }
    return EditOutcome::editing;
}

EditOutcome moveHome(LineEditor& editor) {
    editor.cursor = 0;
    return EditOutcome::editing;
}

EditOutcome moveEnd(LineEditor& editor) {
    editor.cursor = editor.text.size();
    return EditOutcome::editing;
}

// Words are runs of non-blank characters.
EditOutcome previousWord(LineEditor& editor) {
    // Blanks to the left are skipped first, then the word itself: in "abc  def gh" the cursor goes
    // from 11 to 9, then to 5.
    std::size_t at = editor.cursor;
    while (at > 0 && isBlank(editor.text[at - 1])) --at;
    while (at > 0 && !isBlank(editor.text[at - 1])) --at;
    editor.cursor = at;
    return EditOutcome::editing;
}

EditOutcome nextWord(LineEditor& editor) {
    // The rest of the current word goes first, then the blanks after it; with no later word the
    // cursor stops at the end of the text.
    std::size_t at = editor.cursor;
    while (at < editor.text.size() && !isBlank(editor.text[at])) ++at;
    while (at < editor.text.size() && isBlank(editor.text[at])) ++at;
    editor.cursor = at;
    return EditOutcome::editing;
}

EditOutcome eraseToEnd(LineEditor& editor) {
    editor.text.resize(editor.cursor);
    redrawFrom(editor, editor.cursor);
    return EditOutcome::editing;
}

EditOutcome eraseAll(LineEditor& editor) {
    editor.text.clear();
    editor.cursor = 0;
    redrawFrom(editor, 0);
    return EditOutcome::editing;
}

EditOutcome toggleInsert(LineEditor& editor) {
    editor.insertMode = !editor.insertMode;
    return EditOutcome::editing;
}

EditOutcome typeTab(LineEditor& editor) {
    // Stops are counted from the start of the entry, not from the screen's column: index 2 takes
    // six blanks, index 8 takes eight.
    const std::size_t blanks = tabWidth - editor.cursor % tabWidth;
    // The first refused blank ends the loop, so a Tab at the limit rings once.
    for (std::size_t i = 0; i < blanks && typeCharacter(editor, ' '); ++i) {
    }
    return EditOutcome::editing;
}

EditOutcome refuseKey(LineEditor&) {
    platform::ringBell();
    return EditOutcome::editing;
}

// Shows another of the entry's versions, the cursor at its end; the one left keeps its edits.
EditOutcome showVersion(LineEditor& editor, std::size_t index) {
    // The edits are saved before text is replaced; the other order would lose them.
    editor.versions[editor.showing] = editor.text;
    editor.showing = index;
    editor.text = editor.versions[index];
    editor.cursor = editor.text.size();
    redrawFrom(editor, 0);
    return EditOutcome::editing;
}

EditOutcome olderVersion(LineEditor& editor) {
    // With no earlier texts the list holds just the one being typed, so both Up and Down are
    // refused.
    if (editor.showing == 0) return refuseKey(editor);
    return showVersion(editor, editor.showing - 1);
}

EditOutcome newerVersion(LineEditor& editor) {
    if (editor.showing + 1 >= editor.versions.size()) return refuseKey(editor);
    return showVersion(editor, editor.showing + 1);
}

struct KeyAction {
    int key;
    EditOutcome (*act)(LineEditor&);
};

// Every other control code and extended key is ignored.
constexpr KeyAction keyTable[] = {
    {keys::enter, enter},
    {keys::ctrlC, breakEntry},
    {keys::backspace, deleteLeft},
    {keys::del, deleteAtCursor},
    {keys::left, moveLeft},
    {keys::right, moveRight},
    {keys::home, moveHome},
    {keys::end, moveEnd},
    {keys::ctrlLeft, previousWord},
    {keys::ctrlRight, nextWord},
    {keys::ctrlEnd, eraseToEnd},
    {keys::escape, eraseAll},
    {keys::insert, toggleInsert},
    {keys::tab, typeTab},
    {keys::up, olderVersion},
    {keys::down, newerVersion},
    {keys::lacking, refuseKey},
};

// Code 127 counts as a character. The range is tested before keyTable, so a table key inside it
// would never reach its handler.
bool isTypedCharacter(int key) { return key >= 32 && key <= 255; }

} // namespace

void startEditor(LineEditor& editor, std::uint8_t attr, const std::vector<std::string>& earlier) {
    // Clears the cells and insert mode of a previous entry. earlier must not be this editor's own
    // versions, which are emptied here.
    editor = LineEditor{};
    editor.attr = attr;
    editor.start = {platform::screen.cursorRow, platform::screen.cursorCol};
    editor.versions = earlier;
    // The empty text added last is the one being typed, so showing starts on it.
    editor.versions.emplace_back();
    editor.showing = editor.versions.size() - 1;
}

EditOutcome applyKey(LineEditor& editor, int key) {
    EditOutcome outcome = EditOutcome::editing;
    if (isTypedCharacter(key)) {
        typeCharacter(editor, static_cast<char>(key));
    } else {
        for (const KeyAction& action : keyTable) {
            if (action.key == key) {
                outcome = action.act(editor);
                break;
            }
        }
    }
    // Done after the handler, since a redraw may scroll and move the cell the cursor belongs to.
    placeCursor(editor);
    return outcome;
}

EnteredLine readEntryLine(std::uint8_t attr, const std::vector<std::string>& earlier) {
    LineEditor editor;
    startEditor(editor, attr, earlier);
    EditOutcome outcome = EditOutcome::editing;
    while (outcome == EditOutcome::editing) outcome = applyKey(editor, platform::waitKey());
    // The text typed so far is returned after Ctrl+C too; only the flag tells the two endings
    // apart.
    return {editor.text, outcome == EditOutcome::broken};
}

} // namespace vorlanx
