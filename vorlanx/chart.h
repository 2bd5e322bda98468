// The trajectory chart: the boxed path in its rise or drop layout, the velocity line and the insert question.
#pragma once
#include "vorlanx/model.h"

namespace vorlanx {

// Draws over rows 8 to 23 of the data-entry screen, asks the insert question into shot.answer and,
// unless the answer is "N", prints the insert.
void showTrajectoryChart(Layout layout);

} // namespace vorlanx
