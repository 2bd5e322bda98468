// The shot record: the calculator's one set of values, shared by every step of a pass and kept for the whole run.
#pragma once
#include <string>

namespace vorlanx {

struct ShotRecord {
    // The seven inputs of the data-entry screen.
    std::string cartridge;
    float bulletWeight = 0;   // grains
    float bulletDiameter = 0; // inches
    float muzzleVelocity = 0; // feet per second
    float sightHeight = 0;    // inches, sight above bore centre
    float zeroRange = 0;      // yards
    float targetRange = 0;    // yards

    // The number typed at the type menu, kept as typed like every number of the record: 2.5 or -1
    // must reach the coefficient lookup as they are and find no row, not be cut to a type number.
    float bulletType = 0;
    float ballisticCoefficient = 0;

    // Results of the trajectory model, in the order they are computed.
    float velocityAtZero = 0;
    float velocityAtTarget = 0;
    float flightTimeFactor = 0;
    float timeToZero = 0;
    float timeToTarget = 0;
    float gravityFactorZero = 0;
    float gravityFactorTarget = 0;
    float dropAtZero = 0;
    float dropAtTarget = 0;
    float maxPathHeight = 0;
    float boreSlopeZero = 0;
    float boreSlopeTarget = 0;
    float targetOffset = 0;
    std::string offsetSign;
    std::string offsetWord;

    // The load details of the ammo box insert.
    std::string primerType;
    std::string primerMaker;
    std::string powderType;
    float powderWeight = 0; // grains
    std::string bulletConfig;
    std::string bulletMaker;

    std::string answer; // the last yes-or-no reply, upper-cased
};

// The one shot record of the run.
extern ShotRecord shot;

} // namespace vorlanx
