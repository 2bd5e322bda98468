// Test support: the scripted backend's screens as text, a row as its PC character codes or as UTF-8.
#pragma once
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace testsupport {

// Rows count from 0 here, as platform::Screen and script::rowOf count them; each program's test kit
// turns its own counting into this one.

// The row's 80 glyphs in UTF-8, through the code page 437 table.
std::string rowUtf8(const platform::Screen& screen, int row);

// The text without the blanks at its end.
std::string withoutTrailingBlanks(std::string text);

// The rows' codes without their trailing blanks, joined by "\n", the empty rows at the end left off.
std::string screenText(const platform::Screen& screen);

// The last row on which this text stands (as codes), or -1.
int lastRowWith(const platform::Screen& screen, std::string_view text);

} // namespace testsupport
