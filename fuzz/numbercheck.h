// How close a printed number must come to its single, for the checks of the number texts and of entries.
#pragma once
#include <string>

namespace fuzz {

// The error of writing the value out to 16 significant digits, which list style and the masks round from.
double writtenDigitsError(float value);

// Half a unit in the last of `digits` significant digits of the value, plus the error above.
double shownDigitsTolerance(float value, int digits);

// List style and the three masks of one value; "" when they all keep their rules.
std::string checkNumberTexts(float value);

} // namespace fuzz
