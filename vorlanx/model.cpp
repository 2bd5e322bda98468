#include "vorlanx/model.h"

#include <cmath>

#include "vorlanx/shotrecord.h"

namespace vorlanx {

// Each equation works in double on the stored single-precision operands and its result is stored
// as single again, so later equations see exactly what the shot record holds. The constants are
// the singles nearest to their decimals, widened.

namespace {

constexpr double dragFactor = 0.00863f;
constexpr double timeFactor = 2.878f;
constexpr double slowing = 0.003f;
constexpr double gravityShare = 0.37f;
constexpr double gravity = 193;
constexpr double halfGravity = 48.6f;
constexpr double sightShare = 0.4f;

double squared(double value) { return value * value; }

// The base of the remaining-velocity square.
double velocityBracket(float range) {
    return std::sqrt(double{shot.muzzleVelocity}) - (dragFactor * range) / shot.ballisticCoefficient;
}

float flightTimeFactorOf() {
    return static_cast<float>(timeFactor / (std::sqrt(double{shot.muzzleVelocity}) * shot.ballisticCoefficient));
}

// The slowing term of the time of flight.
double timeBracket(float range, float factor) { return 1 - (slowing * range) * factor; }

float remainingVelocity(float range) { return static_cast<float>(squared(velocityBracket(range))); }

float timeOfFlight(float range) {
    return static_cast<float>((3 / (timeBracket(range, shot.flightTimeFactor) * shot.muzzleVelocity)) * range);
}

float gravityFactor(float velocity) {
    return static_cast<float>(
        (1 - ((double{shot.muzzleVelocity} - velocity) * gravityShare) / shot.muzzleVelocity) * gravity);
}

float boreSlope(float drop, float range) {
    return static_cast<float>(((double{drop} + shot.sightHeight) * 100) / range);
}

bool bracketsPositive(float range, float factor) {
    // "Not above zero" also catches a NaN.
    return velocityBracket(range) > 0 && timeBracket(range, factor) > 0;
}

} // namespace

bool rangesWithinModel() {
    const float factor = flightTimeFactorOf();
    return bracketsPositive(shot.zeroRange, factor) && bracketsPositive(shot.targetRange, factor);
}

Layout computeTrajectory() {
    shot.velocityAtZero = remainingVelocity(shot.zeroRange);
    shot.velocityAtTarget = remainingVelocity(shot.targetRange);
    shot.flightTimeFactor = flightTimeFactorOf();
    shot.timeToZero = timeOfFlight(shot.zeroRange);
    shot.timeToTarget = timeOfFlight(shot.targetRange);
    shot.gravityFactorZero = gravityFactor(shot.velocityAtZero);
    shot.gravityFactorTarget = gravityFactor(shot.velocityAtTarget);
    shot.dropAtZero = static_cast<float>(squared(shot.timeToZero) * shot.gravityFactorZero);
    shot.dropAtTarget = static_cast<float>(squared(shot.timeToTarget) * shot.gravityFactorTarget);
    shot.maxPathHeight = static_cast<float>(squared(shot.timeToZero) * halfGravity - sightShare * shot.sightHeight);
    shot.boreSlopeZero = boreSlope(shot.dropAtZero, shot.zeroRange);
    shot.boreSlopeTarget = boreSlope(shot.dropAtTarget, shot.targetRange);
    shot.targetOffset =
        static_cast<float>(((double{shot.boreSlopeZero} - shot.boreSlopeTarget) * shot.targetRange) / 100);

    if (!(shot.targetRange < shot.zeroRange)) {
        shot.offsetSign = "-";
        shot.offsetWord = "Drop ";
        return Layout::drop;
    }
    shot.offsetSign = "+";
    shot.offsetWord = "Rise ";
    // Halfway to the zero the path is at its highest, and the height equation is the better
    // figure there than the difference of the two slopes.
    if (shot.targetRange == shot.zeroRange / 2) shot.targetOffset = shot.maxPathHeight;
    return Layout::rise;
}

bool resultsAreFinite() {
    const float results[] = {
        shot.velocityAtZero, shot.velocityAtTarget, shot.flightTimeFactor,  shot.timeToZero,
        shot.timeToTarget,   shot.gravityFactorZero, shot.gravityFactorTarget, shot.dropAtZero,
        shot.dropAtTarget,   shot.maxPathHeight,  shot.boreSlopeZero,      shot.boreSlopeTarget,
        shot.targetOffset,
    };
    for (float value : results)
        if (!std::isfinite(value)) return false;
    return true;
}

} // namespace vorlanx
