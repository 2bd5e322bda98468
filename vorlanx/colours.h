// The calculator's PC text colours by name, and the foreground-on-background pairs its screens use.
#pragma once

namespace vorlanx {

// The colours of the PC text palette that the calculator's screens show.
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;
constexpr int white = 7;
constexpr int yellow = 14;

// A foreground on a background, as setColours takes them.
struct ColourPair {
    int foreground;
    int background;
};

// From the data-entry screen on: the calculator's normal text.
constexpr ColourPair normalText{black, white};
// The title screen, the instructions and the screen the exit leaves.
constexpr ColourPair titleText{white, black};
// A refused value: the checks of the entries and of a typed coefficient, and the model's limits.
constexpr ColourPair refusalGreen{green, white};
// A diameter outside the catalogue.
constexpr ColourPair refusalRed{red, white};

} // namespace vorlanx
