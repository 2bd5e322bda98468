// The console's cells written through WriteConsoleOutputW, row by row, only the stretch that changed.
#include "platform/consolecells_windows.h"

#include <string>

#include "platform/cp437.h"

namespace platform::consolecells {

namespace {

// A PC attribute is a console attribute already (blue, green, red, intensity; the background above
// them); the blink bit would be the console's bright background, so it is left out.
WORD attributeOf(std::uint8_t attr) { return static_cast<WORD>(attr & 0x7F); }

// Codes that blankGlyph counts as blank become a plain space. The others fit one wchar_t, as every
// CP437 character lies in Unicode's first 65536 codes.
CHAR_INFO cellOf(const Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = blankGlyph(cell.code) ? L' ' : static_cast<wchar_t>(cp437ToUnicode(cell.code));
    info.Attributes = attributeOf(cell.attr);
    return info;
}

// The window's top left in the buffer: a console may keep lines above the window.
COORD windowOrigin(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // When the console cannot be asked, rows and columns count from the buffer's own top left.
    if (!::GetConsoleScreenBufferInfo(out, &info)) return {0, 0};
    return {info.srWindow.Left, info.srWindow.Top};
}

void blankWindow(HANDLE out, WORD attribute) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(out, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(out, L' ', cells, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(out, attribute, cells, COORD{0, 0}, &done);
}

} // namespace

// Works by trial: four bytes that a VT console swallows are written, and the cursor is compared
// before and after. If it moved, they were shown as text, and the covered cells and the cursor are
// put back.
bool parsesVt(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    CONSOLE_SCREEN_BUFFER_INFO after{};
    // A console that cannot be asked is taken to parse, here and after the probe.
    if (!::GetConsoleScreenBufferInfo(out, &before)) return true;
    // What the probe may cover, kept to be put back.
    CHAR_INFO kept[4];
    SMALL_RECT area{before.dwCursorPosition.X, before.dwCursorPosition.Y, static_cast<SHORT>(before.dwCursorPosition.X + 3),
                    before.dwCursorPosition.Y};
    // The call sets area to the cells it really read, so the write that puts them back goes to the
    // same place.
    const bool keptAll = ::ReadConsoleOutputW(out, kept, COORD{4, 1}, COORD{0, 0}, &area);
    DWORD written = 0;
    ::WriteConsoleA(out, "\x1b[0m", 4, &written, nullptr);
    if (!::GetConsoleScreenBufferInfo(out, &after)) return true;
    const bool parses = after.dwCursorPosition.X == before.dwCursorPosition.X && after.dwCursorPosition.Y == before.dwCursorPosition.Y;
    if (!parses) {
        if (keptAll) ::WriteConsoleOutputW(out, kept, COORD{4, 1}, COORD{0, 0}, &area);
        ::SetConsoleCursorPosition(out, before.dwCursorPosition);
    }
    return parses;
}

// For each row finds the first and last changed column and writes that stretch in one call,
// unchanged cells between them included: changes in columns 3 and 7 write the five cells 3 to 7.
// front is brought up to date along the way, so the next call compares with what was drawn here.
void drawScreen(HANDLE out, Frame& front, const Screen& wanted) {
    const COORD origin = windowOrigin(out);
    for (int row = 0; row < screenRows; ++row) {
        int first = -1;
        int last = -1;
        for (int col = 0; col < screenCols; ++col) {
            // With an invalid front no cell is skipped, so each row is written from its first
            // column to its last.
            if (front.valid && front.cells[row][col] == wanted.cells[row][col]) continue;
            if (first < 0) first = col;
            last = col;
            front.cells[row][col] = wanted.cells[row][col];
        }
        if (first >= 0) {
            // The rows count in the window, which the buffer calls place from its own top.
            CHAR_INFO cells[screenCols];
            // The stretch is packed from index 0, which is why the write call's source is a single
            // row of last - first + 1 cells starting at {0, 0}.
            for (int col = first; col <= last; ++col) cells[col - first] = cellOf(wanted.cells[row][col]);
            SMALL_RECT area{static_cast<SHORT>(origin.X + first), static_cast<SHORT>(origin.Y + row),
                            static_cast<SHORT>(origin.X + last), static_cast<SHORT>(origin.Y + row)};
            ::WriteConsoleOutputW(out, cells, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &area);
        }
    }
    front.valid = true;
    // A cursorCol at or past screenCols, as after a full line, is held on the last column. The row
    // is used as given.
    const int col = wanted.cursorCol < screenCols ? wanted.cursorCol : screenCols - 1;
    ::SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(origin.X + col), static_cast<SHORT>(origin.Y + wanted.cursorRow)});
    front.row = wanted.cursorRow;
    front.col = col;
}

// Fills the plain blank rows in the shell's attribute first and notes them in front as already
// drawn. With a valid front, drawScreen then finds nothing changed in them and leaves them alone.
void drawClosingScreen(HANDLE out, Frame& front, const Screen& wanted, WORD ownAttribute) {
    const COORD origin = windowOrigin(out);
    for (int row = 0; row < screenRows; ++row) {
        bool plainBlank = true;
        // The foreground is not looked at, since it does not show on a blank; a background or a
        // blink bit keeps the row as it was drawn.
        for (const Cell& cell : wanted.cells[row])
            plainBlank = plainBlank && blankGlyph(cell.code) && attrBackground(cell.attr) == 0 && !attrBlink(cell.attr);
        if (!plainBlank) continue;
        DWORD done = 0;
        const COORD start{origin.X, static_cast<SHORT>(origin.Y + row)};
        ::FillConsoleOutputCharacterW(out, L' ', screenCols, start, &done);
        ::FillConsoleOutputAttribute(out, ownAttribute, screenCols, start, &done);
        // front takes the wanted cells, not the ones filled in, so that the comparison in
        // drawScreen passes over this row.
        for (int col = 0; col < screenCols; ++col) front.cells[row][col] = wanted.cells[row][col];
    }
    drawScreen(out, front, wanted);
}

// The text attribute is set before the write because WriteConsoleA colours its characters with the
// console's current one.
void drawNotice(HANDLE out, Frame& front, std::string_view text, WORD ownAttribute) {
    blankWindow(out, ownAttribute);
    const COORD origin = windowOrigin(out);
    ::SetConsoleCursorPosition(out, origin);
    ::SetConsoleTextAttribute(out, ownAttribute);
    DWORD written = 0;
    ::WriteConsoleA(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // The notice has replaced the cells front describes, so the next drawScreen must write them
    // all; -1 stands for no known cursor position.
    front.valid = false;
    front.row = -1;
    front.col = -1;
}

// row counts from the window's top, as in drawScreen. The attribute stays set on the console, so
// later plain output is written in it.
void placeCursor(HANDLE out, int row, WORD ownAttribute) {
    const COORD origin = windowOrigin(out);
    ::SetConsoleTextAttribute(out, ownAttribute);
    ::SetConsoleCursorPosition(out, COORD{origin.X, static_cast<SHORT>(origin.Y + row)});
}

} // namespace platform::consolecells
