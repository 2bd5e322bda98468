// The trajectory chart: the boxed path in its rise or drop layout, the velocity line and the insert question.
#pragma once
#include "vorlanx/model.h"

namespace vorlanx {

// True when every text the chart would show in this layout can stand: the headings, the labels and
// the velocity row end by the screen's last column (the velocity row may write over the box side),
// and the readings, an overflowing mask's "%" and digits included, inside the box. Reads the results
// of computeTrajectory.
bool chartFiguresFit(Layout layout);

// Draws over rows 8 to 23 of the data-entry screen, asks the insert question into shot.answer and,
// unless the answer is "N", prints the insert.
void showTrajectoryChart(Layout layout);

} // namespace vorlanx
