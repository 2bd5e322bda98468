// The data-entry screen: the seven entries, their checks and the diameter dispatch.
#pragma once
#include "vorlanx/catalogue.h"

namespace vorlanx {

// Sets up the screen (text mode, black on white, cleared) and reads the seven values into shot.
void enterShotData();

// True when the values can go on; otherwise the first failing check's message has been shown.
bool checkShotData();

// The catalogue group of shot.bulletDiameter, or nullptr after the "not supported" message.
const DiameterGroup* selectDiameterGroup();

} // namespace vorlanx
