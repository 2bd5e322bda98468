// Turns a screen of coloured character cells into an SVG picture, as a PC text screen shows it.
#pragma once
#include <string>
#include <vector>

namespace cellsvg {

// One character cell: its glyph as a code point and its PC colours (0-15; -1 is the terminal's
// default, drawn as white on black).
struct Cell {
    char32_t glyph = U' ';
    int foreground = -1;
    int background = -1;
};

struct Screen {
    int rows = 0;
    int cols = 0;
    std::vector<Cell> cells; // row by row, rows * cols of them
    int cursorRow = -1;      // -1: no cursor drawn
    int cursorCol = -1;
};

// Cell size of the picture, in SVG units.
inline constexpr int cellWidth = 10;
inline constexpr int cellHeight = 20;

// The colour of a PC colour number as "#rrggbb"; a default foreground is white (7), a default
// background black (0).
std::string colourOf(int pcColour, bool isForeground);

// The whole picture: one rect per cell background, the line and box characters drawn as strokes
// (so they join across cells in any font), every other glyph as monospace text pinned to its
// cell, and the cursor as an underline.
std::string renderSvg(const Screen& screen, const std::string& title);

} // namespace cellsvg
