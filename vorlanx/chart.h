// The trajectory chart: the boxed picture of the path in its rise or drop layout, the velocity line
// or subsonic warning, and the insert question that leads to the ammo box insert.
#pragma once
#include "vorlanx/model.h"

// Draws over rows 8 to 23 of the data-entry screen, asks the insert question into shot.answer and,
// unless the answer is "N", prints the insert.
void showTrajectoryChart(Layout layout);
