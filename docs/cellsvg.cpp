/*
 * Builds the picture as one string, in layers where later elements paint over earlier ones: cell
 * backgrounds, glyph texts, line strokes, then the cursor bar. The second pass over the cells
 * looks each glyph up in the box table; a hit adds path commands, a miss becomes escaped text
 * unless it is blank. Colours go through colourOf, which also settles the defaults. Cells are
 * indexed as row * cols + col, so the caller must supply rows * cols of them.
 */
#include "docs/cellsvg.h"

#include <array>
#include <map>

#include "testsupport/utf8.h"

namespace cellsvg {

namespace {

// The VGA text palette, in PC colour order.
constexpr std::array<const char*, 16> palette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Which of its four arms a line character draws from the cell's centre to the cell's edge.
struct BoxGlyph {
    char32_t glyph;
    bool up, down, left, right;
};

// Arms are listed as up, down, left, right. A glyph with no row here falls through to the text
// branch of renderSvg.
constexpr BoxGlyph boxGlyphs[] = {
    {U'─', false, false, true, true},  {U'│', true, true, false, false},
    {U'┌', false, true, false, true},  {U'┐', false, true, true, false},
    {U'└', true, false, false, true},  {U'┘', true, false, true, false},
    {U'├', true, true, false, true},   {U'┤', true, true, true, false},
    {U'┬', false, true, true, true},   {U'┴', true, false, true, true},
    {U'┼', true, true, true, true},
};

// The null result is what routes a glyph to text; a hit points into the constant table, so it
// stays valid.
const BoxGlyph* boxGlyphOf(char32_t glyph) {
    for (const auto& box : boxGlyphs)
        if (box.glyph == glyph) return &box;
    return nullptr;
}

using testsupport::appendUtf8;

// Quotes pass through unescaped because the result is used as element content, not inside an
// attribute.
void appendEscaped(std::string& out, char32_t c) {
    switch (c) {
    case U'&': out += "&amp;"; break;
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    default: appendUtf8(out, c); break;
    }
}

void appendEscaped(std::string& out, const std::string& text) {
    for (unsigned char c : text) appendEscaped(out, static_cast<char32_t>(c));
}

std::string number(int value) { return std::to_string(value); }

// The strokes of one line character, as path commands.
void appendBoxStrokes(std::string& d, const BoxGlyph& box, int row, int col) {
    int left = col * cellWidth;
    int top = row * cellHeight;
    // Every arm starts with its own move to the centre, so arms are independent and end exactly on
    // the cell edge, where a neighbour's arm meets them. For '├' at row 1, column 0 the centre is
    // "M5 30" and the result is "M5 30V20M5 30V40M5 30H10".
    std::string centre = "M" + number(left + cellWidth / 2) + " " + number(top + cellHeight / 2);
    if (box.up) d += centre + "V" + number(top);
    if (box.down) d += centre + "V" + number(top + cellHeight);
    if (box.left) d += centre + "H" + number(left);
    if (box.right) d += centre + "H" + number(left + cellWidth);
}

} // namespace

std::string colourOf(int pcColour, bool isForeground) {
    // Catches numbers above 15 as well as negative ones, which keeps the palette index below in
    // range.
    if (pcColour < 0 || pcColour > 15) pcColour = isForeground ? 7 : 0;
    return palette[static_cast<std::size_t>(pcColour)];
}

std::string renderSvg(const Screen& screen, const std::string& title) {
    int width = screen.cols * cellWidth;
    int height = screen.rows * cellHeight;
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) + "\">\n";
    out += "<title>";
    appendEscaped(out, title);
    out += "</title>\n";

    // Without crispEdges, antialiasing could leave faint seams between neighbouring rects.
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < screen.rows; ++row)
        for (int col = 0; col < screen.cols; ++col) {
            const Cell& cell = screen.cells[static_cast<std::size_t>(row * screen.cols + col)];
            out += "<rect x=\"" + number(col * cellWidth) + "\" y=\"" + number(row * cellHeight) +
                   "\" width=\"" + number(cellWidth) + "\" height=\"" + number(cellHeight) +
                   "\" fill=\"" + colourOf(cell.background, false) + "\"/>\n";
        }
    out += "</g>\n";

    // Each glyph is its own text element centred in its cell: renderers differ in how they place
    // a run of glyphs, and fonts in their widths, but a lone glyph lands where it belongs.
    // Strokes and glyphs are grouped by colour, so each colour is named once per row.
    std::map<std::string, std::string> strokes;
    // With the middle anchor, a text's x is the centre of its glyph whatever the font's width.
    out += "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"16\" "
           "text-anchor=\"middle\">\n";
    // Glyph groups are collected afresh for each row, while strokes gather over the whole screen
    // and are written once after the loop.
    for (int row = 0; row < screen.rows; ++row) {
        std::map<std::string, std::string> glyphs;
        for (int col = 0; col < screen.cols; ++col) {
            const Cell& cell = screen.cells[static_cast<std::size_t>(row * screen.cols + col)];
            std::string colour = colourOf(cell.foreground, true);
            if (const BoxGlyph* box = boxGlyphOf(cell.glyph)) {
                appendBoxStrokes(strokes[colour], *box, row, col);
            } else if (cell.glyph != U' ' && cell.glyph != 0) {
                std::string& text = glyphs[colour];
                // The y is the baseline, 15 units down the 20-unit cell, which leaves 5 for
                // descenders: row 1, column 1 gives x 15, y 35.
                text += "<text x=\"" + number(col * cellWidth + cellWidth / 2) + "\" y=\"" +
                        number(row * cellHeight + 15) + "\">";
                appendEscaped(text, cell.glyph);
                text += "</text>";
            }
        }
        // The map iterates in colour-string order, so the same screen yields the same output; a
        // row without text writes no group.
        for (const auto& [colour, text] : glyphs)
            out += "<g fill=\"" + colour + "\">" + text + "</g>\n";
    }
    out += "</g>\n";
    // Square caps extend each stroke end by half its width, 0.75 units, which fills the outer
    // corner where two arms meet at the centre.
    for (const auto& [colour, d] : strokes)
        out += "<path d=\"" + d + "\" stroke=\"" + colour +
               "\" stroke-width=\"1.5\" fill=\"none\" stroke-linecap=\"square\"/>\n";

    // Besides honouring -1, this check keeps the cell lookup below inside the vector.
    if (screen.cursorRow >= 0 && screen.cursorRow < screen.rows && screen.cursorCol >= 0 &&
        screen.cursorCol < screen.cols) {
        const Cell& cell =
            screen.cells[static_cast<std::size_t>(screen.cursorRow * screen.cols + screen.cursorCol)];
        // The bar is 2 units high and stops 1 unit above the cell's bottom: in row 1 it runs from
        // y 37 to 39.
        out += "<rect x=\"" + number(screen.cursorCol * cellWidth) + "\" y=\"" +
               number(screen.cursorRow * cellHeight + cellHeight - 3) + "\" width=\"" +
               number(cellWidth) + "\" height=\"2\" fill=\"" + colourOf(cell.foreground, true) +
               "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

} // namespace cellsvg
