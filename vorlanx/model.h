// The trajectory model: the equations from the shot's inputs to its results, the layout, and their limits.
#pragma once

namespace vorlanx {

enum class Layout { rise, drop };

// False when a bracket of the velocity or time-of-flight equations would be zero or below for the
// zero range or the target range; the equations no longer describe a flight there.
bool rangesWithinModel();

// Writes every result field of shot and returns the chart layout: rise when the target is short of
// the zero range, drop otherwise.
Layout computeTrajectory();

// False when any result is a NaN or an infinity (an absurd sight height can do it).
bool resultsAreFinite();

} // namespace vorlanx
