#include "platform/renderer.h"

#include <cstdio>

#include "platform/glyphs.h"

namespace platform {

namespace {

// The PC numbers its colours blue, green, red; SGR numbers them red, green, blue.
constexpr int sgrOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    out.append(digits, static_cast<std::size_t>(n));
}

void appendSgr(std::string& out, int from, int to) {
    out += "\x1b[";
    bool first = true;
    auto param = [&](int value) {
        if (!first) out += ';';
        appendNumber(out, value);
        first = false;
    };
    if (from < 0) {
        param(0);
        param(sgrForeground(attrForeground(static_cast<std::uint8_t>(to))));
        param(sgrBackground(attrBackground(static_cast<std::uint8_t>(to))));
        if (attrBlink(static_cast<std::uint8_t>(to))) param(5);
    } else {
        auto f = static_cast<std::uint8_t>(from);
        auto t = static_cast<std::uint8_t>(to);
        if (attrBlink(f) != attrBlink(t)) param(attrBlink(t) ? 5 : 25);
        // Terminals that show a bright colour as bold (the Linux console, many emulators) keep it
        // bright until the intensity itself is ended.
        if (attrForeground(f) >= 8 && attrForeground(t) < 8) param(22);
        if (attrForeground(f) != attrForeground(t)) param(sgrForeground(attrForeground(t)));
        if (attrBackground(f) != attrBackground(t)) param(sgrBackground(attrBackground(t)));
    }
    out += 'm';
}

// Whether the terminal is known to erase in the current background (bce), beyond the sequences every
// terminal of today understands. A repeat of the glyph just written (REP) is never sent, whatever
// terminfo says: terminals that take an xterm's type repeat only ASCII characters (tmux before 3.5)
// or nothing at all, and a box side would come out as one glyph.
bool backgroundErase = false;

std::string csi(int count, char final) {
    std::string sequence = "\x1b[";
    if (count != 1) appendNumber(sequence, count);
    return sequence + final;
}

// The shortest way along the row from column from (-1: unknown) to col. Writing the cells in between
// again is cheapest when they are few and in the current attribute; they are unchanged, so the
// terminal shows the same afterwards.
std::string alongRow(const Frame& front, const Screen& wanted, int row, int from, int col) {
    if (from == col) return {};
    std::string best = "\x1b[";
    appendNumber(best, col + 1);
    best += 'G';
    auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (col == 0) consider("\r");
    if (from >= 0 && col > from) {
        consider(csi(col - from, 'C'));
        if (col - from <= 4) {
            std::string again;
            bool usable = true;
            for (int c = from; c < col && usable; ++c) {
                const Cell& cell = wanted.cells[row][c];
                GlyphBytes glyph = glyphBytes(cell.code);
                usable = cell == front.cells[row][c] && cell.attr == front.attr && glyph.lineDrawing == front.lineDrawing;
                again += glyph.bytes;
            }
            if (usable) consider(again);
        }
    } else if (from > col) {
        consider(csi(from - col, 'D'));
    }
    return best;
}

// Moves the terminal's cursor to (row, col) by the shortest of the ways that do not depend on what
// the terminal does at its right edge: the full address, or a step up or down (a line end to the
// row below) followed by the shortest way along the row.
void moveTo(Frame& front, const Screen& wanted, int row, int col, std::string& out) {
    if (front.row == row && front.col == col) return;
    std::string best = "\x1b[";
    appendNumber(best, row + 1);
    best += ';';
    appendNumber(best, col + 1);
    best += 'H';
    auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (row == 0 && col == 0) consider("\x1b[H");
    if (front.row == row) consider(alongRow(front, wanted, row, front.col, col));
    if (front.row >= 0 && row == front.row + 1)
        // The row below exists on the screen, so a line feed there never scrolls.
        consider("\r\n" + alongRow(front, wanted, row, 0, col));
    if (front.row >= 0 && front.col >= 0 && row != front.row) {
        // Up and down keep the column, which is known here.
        const std::string step = row > front.row ? csi(row - front.row, 'B') : csi(front.row - row, 'A');
        consider(step + alongRow(front, wanted, row, front.col, col));
    }
    out += best;
    front.row = row;
    front.col = col;
}

void setPen(Frame& front, int attr, std::string& out) {
    if (front.attr == attr) return;
    appendSgr(out, front.attr, attr);
    front.attr = attr;
}

void drawCell(Frame& front, const Screen& wanted, int row, int col, std::string& out) {
    const Cell& cell = wanted.cells[row][col];
    moveTo(front, wanted, row, col, out);
    setPen(front, cell.attr, out);
    GlyphBytes glyph = glyphBytes(cell.code);
    if (glyph.lineDrawing != front.lineDrawing) {
        out += glyph.lineDrawing ? enterLineDrawing() : leaveLineDrawing();
        front.lineDrawing = glyph.lineDrawing;
    }
    out += glyph.bytes;
    front.cells[row][col] = cell;
    front.col = col + 1 < screenCols ? col + 1 : -1;
}

bool needsDrawing(const Frame& front, const Screen& wanted, bool all, int row, int col) {
    return all || !(wanted.cells[row][col] == front.cells[row][col]);
}

// From (row, col) to the row's end: when every cell there is a blank in one attribute and the
// terminal erases in the current background, one erase is shorter than the blanks that differ. The
// erase counts its cells (ECH) rather than reaching the window's edge (EL): in a window wider than
// the screen the columns beside it keep the terminal's own background.
bool eraseRest(Frame& front, const Screen& wanted, int row, int col, std::string& out) {
    if (!backgroundErase) return false;
    const Cell& first = wanted.cells[row][col];
    int differing = 0;
    for (int c = col; c < screenCols; ++c) {
        const Cell& cell = wanted.cells[row][c];
        // Only the plain blank: the other blank codes may go out as glyphs of their own.
        if (cell.code != ' ' || cell.attr != first.attr || attrBlink(cell.attr)) return false;
        if (needsDrawing(front, wanted, false, row, c)) ++differing;
    }
    const std::string erase = csi(screenCols - col, 'X');
    if (differing <= static_cast<int>(erase.size())) return false;
    moveTo(front, wanted, row, col, out);
    setPen(front, first.attr, out);
    out += erase;
    for (int c = col; c < screenCols; ++c) front.cells[row][c] = wanted.cells[row][c];
    return true;
}

} // namespace

int sgrForeground(int pcColour) {
    return pcColour < 8 ? 30 + sgrOfPc[pcColour & 7] : 90 + sgrOfPc[pcColour & 7];
}

int sgrBackground(int pcColour) { return 40 + sgrOfPc[pcColour & 7]; }

void invalidateFrame(Frame& front) { front.valid = false; }

void useTerminalAbilities(bool erasesInBackground) { backgroundErase = erasesInBackground; }

namespace {

// The start of every drawing of the whole screen. Clear first: in a larger window the area beside and
// below the screen keeps nothing old. Whoever had the terminal before may have changed which set the
// line-drawing switch selects, so that is set up again too.
void clearWholeWindow(Frame& front, std::string& out) {
    out += setUpLineDrawing();
    out += "\x1b[0m\x1b[H\x1b[J";
    front.row = 0;
    front.col = 0;
    front.attr = -1;
}

} // namespace

void renderScreen(Frame& front, const Screen& wanted, std::string& out) {
    bool all = !front.valid;
    if (all) clearWholeWindow(front, out);
    for (int row = 0; row < screenRows; ++row)
        for (int col = 0; col < screenCols; ++col) {
            if (!needsDrawing(front, wanted, all, row, col)) continue;
            // A whole drawing, after a start, a resize or a stop, goes cell by cell: the plainest
            // way for a terminal whose state is not known.
            if (!all && eraseRest(front, wanted, row, col, out)) break;
            drawCell(front, wanted, row, col, out);
        }
    front.valid = true;
    // Never left in the line-drawing set between drawings, so whatever comes next (a signal's
    // restore, the shell) writes plain characters.
    if (front.lineDrawing) {
        out += leaveLineDrawing();
        front.lineDrawing = false;
    }
    int col = wanted.cursorCol < screenCols ? wanted.cursorCol : screenCols - 1;
    moveTo(front, wanted, wanted.cursorRow, col, out);
}

namespace {

bool plainBlankRow(const Screen& screen, int row) {
    for (const Cell& cell : screen.cells[row]) {
        if (!blankGlyph(cell.code) || attrBackground(cell.attr) != 0 || attrBlink(cell.attr)) return false;
    }
    return true;
}

} // namespace

void renderClosingScreen(Frame& front, const Screen& wanted, std::string& out) {
    bool blankRows[screenRows];
    bool allBlank = true;
    for (int row = 0; row < screenRows; ++row) {
        blankRows[row] = plainBlankRow(wanted, row);
        allBlank = allBlank && blankRows[row];
    }
    if (!front.valid || allBlank) {
        clearWholeWindow(front, out);
        // Rows left to draw are marked as showing something else.
        for (int row = 0; row < screenRows; ++row)
            for (int col = 0; col < screenCols; ++col) {
                front.cells[row][col] = wanted.cells[row][col];
                if (!blankRows[row]) front.cells[row][col].code ^= 1;
            }
        front.valid = true;
    } else {
        out += "\x1b[0m";
        for (int row = 0; row < screenRows; ++row) {
            if (!blankRows[row]) continue;
            moveTo(front, wanted, row, 0, out);
            out += "\x1b[2K";
            for (int col = 0; col < screenCols; ++col) front.cells[row][col] = wanted.cells[row][col];
        }
    }
    front.attr = -1;
    renderScreen(front, wanted, out);
}

void renderTooSmall(Frame& front, std::string_view programName, int rows, int cols, std::string& out) {
    out += "\x1b[0m\x1b[H\x1b[J";
    // Short lines, so that a narrow window does not break them in the middle of a word.
    out += programName;
    out += " needs ";
    appendNumber(out, screenCols);
    out += " columns and ";
    appendNumber(out, screenRows);
    out += " rows;\r\nthis window has ";
    appendNumber(out, cols);
    out += " columns and ";
    appendNumber(out, rows);
    out += " rows.\r\nPlease make the window larger.";
    front.valid = false;
    front.row = -1;
    front.col = -1;
    front.attr = -1;
}

} // namespace platform
