// The console drawn cell by cell through the console's own buffer calls, for a console that takes
// the VT mode and then shows the sequences as text (Wine's): the same screen, as cells and
// attributes instead of bytes.
#pragma once
#include <windows.h>

#include <string_view>

#include "platform/renderer.h"
#include "platform/screen.h"

namespace platform::consolecells {

// Whether the console reads VT sequences in what is written (ENABLE_VIRTUAL_TERMINAL_PROCESSING on):
// an SGR reset written leaves its cursor where it was. The look leaves the console as it found it.
bool parsesVt(HANDLE out);

// Brings the console's cells up to wanted, given that it shows front (all of it when front is not
// valid), and places and shows the cursor at the screen's cursor.
void drawScreen(HANDLE out, Frame& front, const Screen& wanted);

// The last drawing: rows that hold only blanks on black in the console's own attribute (as the shell
// left it), the rest as drawScreen draws them.
void drawClosingScreen(HANDLE out, Frame& front, const Screen& wanted, WORD ownAttribute);

// The whole window blanked in the console's own attribute and the lines of text written from the top
// left: the notice for a window that is too small. The frame is invalid afterwards.
void drawNotice(HANDLE out, Frame& front, std::string_view text, WORD ownAttribute);

// The cursor at the start of this row, in the console's own attribute, for what comes after the end.
void placeCursor(HANDLE out, int row, WORD ownAttribute);

} // namespace platform::consolecells
