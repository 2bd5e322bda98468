// The trajectory chart: the boxed path in its rise or drop layout, the velocity line and the insert question.
#pragma once
#include "vorlanx/model.h"

namespace vorlanx {

// True when every text the chart would show in this layout stands in its place: the headings clear
// of each other and of the screen's edge, the left-hand labels clear of the box, and the values and
// the velocity line inside the box. Reads the results of computeTrajectory.
bool chartFiguresFit(Layout layout);

// Draws over rows 8 to 23 of the data-entry screen, asks the insert question into shot.answer and,
// unless the answer is "N", prints the insert.
void showTrajectoryChart(Layout layout);

} // namespace vorlanx
