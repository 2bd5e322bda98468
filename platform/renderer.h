// The renderer: what the terminal shows (the front grid) and the bytes that bring it up to the cell screen.
#pragma once
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

// What the terminal shows, as far as the renderer knows.
struct Frame {
    Cell cells[screenRows][screenCols];
    bool valid = false; // false: the terminal's content is unknown, the next render clears and draws it all
    int row = -1;       // the terminal's cursor row, -1 unknown
    int col = -1;       // its column, -1 unknown (also after a glyph in the last column: the terminal's
                        // own pending wrap differs between terminals and window widths)
    int attr = -1;      // the attribute its current SGR gives, -1 unknown
    bool lineDrawing = false; // switched to its line-drawing set (only ever within one rendering)
};

// Appends to out the bytes that make the terminal show wanted, given that it shows front, and updates
// front: only the cells that differ, a cursor move (the shortest one) only where the next one is not
// where the terminal's cursor is, an SGR only when the attribute changes and then only for what
// changed, every cell as its glyph (never a repeat), a blank row end as one erase where that is
// shorter and the terminal erases in its current background, and last the cursor at its cursor.
void renderScreen(Frame& front, const Screen& wanted, std::string& out);

// renderScreen for the program's last drawing: every row that holds only blanks on black is erased in
// the terminal's own colours instead (SGR 0, then erase), so that what the shell writes afterwards, on
// a light theme too, stands on the terminal's own background.
void renderClosingScreen(Frame& front, const Screen& wanted, std::string& out);

// Whether the terminal type erases in the current background (terminfo's bce). Without it (the start
// state) a row's blank end goes out as blanks.
void useTerminalAbilities(bool erasesInBackground);

// Forgets what the terminal shows, so the next renderScreen draws the whole screen.
void invalidateFrame(Frame& front);

// Appends a notice, for a window smaller than the screen, that the program needs 80 columns and
// 25 rows; the frame is invalid afterwards.
void renderTooSmall(Frame& front, std::string_view programName, int rows, int cols, std::string& out);

// The SGR parameter for a PC foreground (0-15) and background (0-7) colour.
int sgrForeground(int pcColour);
int sgrBackground(int pcColour);

} // namespace platform
