// The data-entry screen: the seven entries, their checks, the diameter dispatch and the refusal messages.
#pragma once
#include <initializer_list>
#include <string_view>

#include "vorlanx/catalogue.h"

namespace vorlanx {

constexpr int refusalGreen = 2; // refused values
constexpr int refusalRed = 4;   // a diameter outside the catalogue

// Shows the lines from row 10, column 10 down, one per row, in this colour on white, then goes
// back to black on white. Nothing around them is cleared.
void showRefusal(int colour, std::initializer_list<std::string_view> lines);

// Sets up the screen (text mode, black on white, cleared) and reads the seven values into shot.
void enterShotData();

// True when the values can go on; otherwise the first failing check's message has been shown.
bool checkShotData();

// The catalogue group of shot.bulletDiameter, or nullptr after the "not supported" message.
const DiameterGroup* selectDiameterGroup();

} // namespace vorlanx
