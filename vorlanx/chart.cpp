#include "vorlanx/chart.h"

#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "vorlanx/colours.h"
#include "vorlanx/console.h"
#include "vorlanx/insert.h"
#include "vorlanx/numbers.h"
#include "vorlanx/shotrecord.h"

namespace vorlanx {

namespace {

constexpr int boxTop = 10;
constexpr int boxBottom = 22;
constexpr int boxLeft = 10;
constexpr int boxInside = 63;
constexpr int boxInsideLast = boxLeft + boxInside; // the last column inside the box

constexpr int velocityRow = 21;
constexpr int velocityColumn = 12;

constexpr int arrowCode = 26;
constexpr int markerCode = 15;

// What a heading or label shows after its fixed text.
enum class Figure {
    none,
    halfZeroYards,  // half the zero range, rounded down, then "Yards"
    zeroYards,      // the zero range, rounded down, then "Yards"
    targetYards,    // the target range as typed, then "Yards"
    offsetWord,     // "Rise " or "Drop "
};

struct Label {
    int row;
    int column;
    std::string_view text;
    Figure figure;
    bool arrow; // a left-hand label pointing at its path line
};

// What a reading inside the box shows.
enum class Reading {
    maxHeight,      // signed, mask "+##.#"
    targetSigned,   // signed, mask "+##.#"
    dropMagnitude,  // the sign word's "-", then the size with mask "###.#"
    inches,
};

struct Value {
    int row;
    int column;
    Reading reading;
};

struct ChartLayout {
    std::span<const Label> labels;
    int markerGroupColumns[3]; // where the blank-marker-blank group starts on rows 13, 16 and 19
    std::span<const Value> values;
};

constexpr int pathRows[3] = {13, 16, 19};

constexpr Label dropLabels[] = {
    {8, 8, "Firing", Figure::none, false},
    {8, 20, "Maximum Path", Figure::none, false},
    {8, 38, "Zero Range", Figure::none, false},
    {8, 55, "Target Distance", Figure::none, false},
    {9, 9, "Line", Figure::none, false},
    {9, 20, "at", Figure::halfZeroYards, false},
    {9, 35, "set at", Figure::zeroYards, false},
    {9, 56, "at", Figure::targetYards, false},
    {12, 2, "Maximum ", Figure::none, false},
    // "Hight" here and in the other layouts is the chart's own spelling, shown as it stands.
    {13, 3, "Hight ", Figure::none, true},
    {15, 2, "Line of ", Figure::none, false},
    {16, 3, "Sight ", Figure::none, true},
    {19, 4, "", Figure::offsetWord, true},
};

constexpr Value dropValues[] = {
    {12, 22, Reading::maxHeight},
    {14, 22, Reading::inches},
    {18, 58, Reading::dropMagnitude},
    {20, 58, Reading::inches},
};

// The rise layout with the target at or past mid-range: maximum height on the left.
constexpr Label riseLateLabels[] = {
    {8, 8, "Firing", Figure::none, false},
    {8, 38, "Target Distance", Figure::none, false},
    {8, 20, "Maximum Path", Figure::none, false},
    {8, 60, "Zero Range", Figure::none, false},
    {9, 9, "Line", Figure::none, false},
    {9, 39, "at", Figure::targetYards, false},
    {9, 20, "at", Figure::halfZeroYards, false},
    {9, 57, "set at", Figure::zeroYards, false},
    {12, 2, "Maximum ", Figure::none, false},
    {13, 3, "Hight ", Figure::none, true},
    {16, 4, "", Figure::offsetWord, true},
    {18, 2, "Line of ", Figure::none, false},
    {19, 3, "sight ", Figure::none, true},
};

constexpr Value riseLateValues[] = {
    {12, 23, Reading::maxHeight},
    {14, 23, Reading::inches},
    {15, 42, Reading::targetSigned},
    {17, 42, Reading::inches},
};

// The rise layout with the target before mid-range: the target column comes first.
constexpr Label riseEarlyLabels[] = {
    {8, 8, "Firing", Figure::none, false},
    {8, 18, "Target Distance", Figure::none, false},
    {8, 38, "Maximum Path", Figure::none, false},
    {8, 60, "Zero Range", Figure::none, false},
    {9, 9, "Line", Figure::none, false},
    {9, 20, "at", Figure::targetYards, false},
    {9, 38, "at", Figure::halfZeroYards, false},
    {9, 57, "set at", Figure::zeroYards, false},
    {12, 2, "Maximum ", Figure::none, false},
    {13, 3, "Hight ", Figure::none, true},
    {16, 4, "", Figure::offsetWord, true},
    {18, 2, "Line of ", Figure::none, false},
    {19, 3, "sight ", Figure::none, true},
};

constexpr Value riseEarlyValues[] = {
    {12, 40, Reading::maxHeight},
    {14, 40, Reading::inches},
    {15, 23, Reading::targetSigned},
    {17, 23, Reading::inches},
};

constexpr ChartLayout dropLayout = {dropLabels, {23, 42, 59}, dropValues};
constexpr ChartLayout riseLateLayout = {riseLateLabels, {24, 43, 62}, riseLateValues};
constexpr ChartLayout riseEarlyLayout = {riseEarlyLabels, {41, 24, 62}, riseEarlyValues};

const ChartLayout& chosenLayout(Layout layout) {
    if (layout == Layout::drop) return dropLayout;
    // The unrounded half decides: with a zero at 225 a target at 112 lies before mid-range.
    return shot.zeroRange / 2 > shot.targetRange ? riseEarlyLayout : riseLateLayout;
}

std::string yardsText(float value) { return listStyle(value) + "Yards"; }

std::string labelText(const Label& label) {
    std::string text(label.text);
    switch (label.figure) {
    case Figure::none: break;
    case Figure::halfZeroYards: text += yardsText(std::floor(shot.zeroRange / 2)); break;
    case Figure::zeroYards: text += yardsText(std::floor(shot.zeroRange)); break;
    case Figure::targetYards: text += yardsText(shot.targetRange); break;
    case Figure::offsetWord: text += shot.offsetWord; break;
    }
    if (label.arrow) text += charText(arrowCode);
    return text;
}

void drawLabel(const Label& label) {
    moveCursor(label.row, label.column);
    printText(Channel::screen, labelText(label));
}

void drawFrameRow(int row) {
    moveCursor(row, boxLeft);
    if (row == boxTop)
        printText(Channel::screen, charText(218) + charRun(boxInside, 196) + charText(191));
    else if (row == boxBottom)
        printText(Channel::screen, charText(192) + charRun(boxInside, 196) + charText(217));
    else
        printText(Channel::screen, charText(179) + std::string(boxInside, ' ') + charText(179));
}

// A path line with its marker group: the rule runs up to a blank on each side of the marker.
void drawPathLine(int row, int groupColumn) {
    const int before = groupColumn - boxLeft - 1;
    const int after = boxInside - before - 3;
    moveCursor(row, boxLeft);
    printText(Channel::screen, charText(195) + charRun(before, 196));
    setColours(yellow, white);
    printText(Channel::screen, " " + charText(markerCode) + " ");
    setColours(normalText);
    printText(Channel::screen, charRun(after, 196) + charText(180));
}

// The chart's masks are all well formed, so there is always a text.
std::string masked(std::string_view mask, float value) { return maskedText(mask, value).value_or(""); }

// An overflowing mask shows "%" and all its digits, so the text can be wider than the mask.
std::string valueText(const Value& value) {
    switch (value.reading) {
    case Reading::maxHeight: return masked("+##.#", shot.maxPathHeight);
    case Reading::targetSigned: return masked("+##.#", shot.targetOffset);
    case Reading::dropMagnitude: return shot.offsetSign + masked("###.#", std::fabs(shot.targetOffset));
    case Reading::inches: return "Inches";
    }
    return {};
}

void drawValue(const Value& value) {
    moveCursor(value.row, value.column);
    setColours(blue, white);
    printText(Channel::screen, valueText(value));
    setColours(normalText);
}

void drawBox(const ChartLayout& layout) {
    for (int row = boxTop; row <= boxBottom; ++row) {
        int path = -1;
        for (int index = 0; index < 3; ++index)
            if (pathRows[index] == row) path = index;
        if (path >= 0)
            drawPathLine(row, layout.markerGroupColumns[path]);
        else
            drawFrameRow(row);
        for (const Value& value : layout.values)
            if (value.row == row) drawValue(value);
    }
}

std::string velocityLineText() {
    // "SUBSCONIC" is the screen's own spelling, shown as it stands.
    if (!(shot.velocityAtTarget > 1400)) return "VELOCITY DROPS SUBSCONIC BEFORE TARGET - DROP READING SUSPECT";
    return "Velocity at" + listStyle(shot.zeroRange) + "yards is " + masked("####", shot.velocityAtZero) +
           " fps and " + masked("####", shot.velocityAtTarget) + " fps at" +
           listStyle(shot.targetRange) + "yards";
}

// Written over the inside of row 21, which is blank there.
void drawVelocityLine() {
    moveCursor(velocityRow, velocityColumn);
    setColours(red, white);
    printText(Channel::screen, velocityLineText());
}

bool fitsBefore(int column, const std::string& text, int lastColumn) {
    return column + static_cast<int>(text.size()) - 1 <= lastColumn;
}

} // namespace

// A text that passes the last column would wrap onto the next row (or go there whole, by the item
// rule), into the box or the insert question. A reading that crosses the box's right side would put
// a number outside the chart. Everything else is drawn where it falls: a heading may run into the
// next, which is drawn over it, and the velocity row may write over the box side.
bool chartFiguresFit(Layout layout) {
    const ChartLayout& chart = chosenLayout(layout);
    for (const Label& label : chart.labels)
        if (!fitsBefore(label.column, labelText(label), platform::screenCols)) return false;
    for (const Value& value : chart.values)
        if (!fitsBefore(value.column, valueText(value), boxInsideLast)) return false;
    return fitsBefore(velocityColumn, velocityLineText(), platform::screenCols);
}

void showTrajectoryChart(Layout layout) {
    const ChartLayout& chart = chosenLayout(layout);
    setColours(red, white);
    for (const Label& label : chart.labels) drawLabel(label);
    setColours(normalText);
    drawBox(chart);
    drawVelocityLine();

    setColours(normalText);
    moveCursor(23, 10);
    shot.answer = upperCase(
        enterText("     Do you need a printed Ammo Box Data Insert (Y/N) ", Prompt::question));
    if (shot.answer == "N") {
        moveCursor(23, 1);
        printBlanks(Channel::screen, 70);
        return;
    }
    printAmmoBoxInsert();
}

} // namespace vorlanx
