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

// Moves the terminal's cursor to (row, col), by the shortest of the ways that do not depend on what
// the terminal does at its right edge.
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
    if (front.row == row) {
        if (col == 0) consider("\r");
        std::string cha = "\x1b[";
        appendNumber(cha, col + 1);
        consider(cha + 'G');
        if (front.col >= 0 && col > front.col) {
            int gap = col - front.col;
            std::string cuf = "\x1b[";
            if (gap > 1) appendNumber(cuf, gap);
            consider(cuf + 'C');
            // Writing the cells in between again is cheaper still when they are short and in the current
            // attribute; they are unchanged, so the terminal shows the same afterwards.
            if (gap <= 4) {
                std::string again;
                bool usable = true;
                for (int c = front.col; c < col && usable; ++c) {
                    const Cell& cell = wanted.cells[row][c];
                    GlyphBytes glyph = glyphBytes(cell.code);
                    usable = cell == front.cells[row][c] && cell.attr == front.attr &&
                             glyph.lineDrawing == front.lineDrawing;
                    again += glyph.bytes;
                }
                if (usable) consider(again);
            }
        } else if (front.col > col) {
            int gap = front.col - col;
            std::string cub = "\x1b[";
            if (gap > 1) appendNumber(cub, gap);
            consider(cub + 'D');
        }
    } else if (front.row >= 0 && row == front.row + 1 && col == 0) {
        // The row below exists on the screen, so a line feed there never scrolls.
        consider("\r\n");
    } else if (row == 0 && col == 0) {
        consider("\x1b[H");
    }
    out += best;
    front.row = row;
    front.col = col;
}

void drawCell(Frame& front, const Screen& wanted, int row, int col, std::string& out) {
    const Cell& cell = wanted.cells[row][col];
    moveTo(front, wanted, row, col, out);
    if (front.attr != cell.attr) {
        appendSgr(out, front.attr, cell.attr);
        front.attr = cell.attr;
    }
    GlyphBytes glyph = glyphBytes(cell.code);
    if (glyph.lineDrawing != front.lineDrawing) {
        out += glyph.lineDrawing ? enterLineDrawing() : leaveLineDrawing();
        front.lineDrawing = glyph.lineDrawing;
    }
    out += glyph.bytes;
    front.cells[row][col] = cell;
    front.col = col + 1 < screenCols ? col + 1 : -1;
}

} // namespace

int sgrForeground(int pcColour) {
    return pcColour < 8 ? 30 + sgrOfPc[pcColour & 7] : 90 + sgrOfPc[pcColour & 7];
}

int sgrBackground(int pcColour) { return 40 + sgrOfPc[pcColour & 7]; }

void invalidateFrame(Frame& front) { front.valid = false; }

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
        for (int col = 0; col < screenCols; ++col)
            if (all || !(wanted.cells[row][col] == front.cells[row][col])) drawCell(front, wanted, row, col, out);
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
    out += " needs 80 columns and 25 rows;\r\nthis window has ";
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
