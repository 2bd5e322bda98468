#include "vorlanx/dataentry.h"

#include <iterator>
#include <string>
#include <string_view>

#include "vorlanx/colours.h"
#include "vorlanx/console.h"
#include "vorlanx/shotrecord.h"

namespace vorlanx {

namespace {

struct NumberField {
    int row;
    int column;
    std::string_view prompt; // typed right after it, so its trailing blanks are the gap
    float ShotRecord::*field;
    std::string_view label;
    int labelRow;
    int labelColumn;
};

constexpr NumberField numberFields[] = {
    {2, 10, "BULLET WEIGHT    ", &ShotRecord::bulletWeight, "Gr", 2, 31},
    {2, 45, "BULLET DIAMETER  ", &ShotRecord::bulletDiameter, "Inches", 2, 67},
    {3, 10, "MUZZLE VELOCITY ", &ShotRecord::muzzleVelocity, "Feet/Sec", 3, 31},
    {3, 45, "HEIGHT of SIGHT  ", &ShotRecord::sightHeight, "Inches", 3, 67},
    {4, 10, "ZERO RANGE      ", &ShotRecord::zeroRange, "Yards", 4, 31},
    {4, 45, "TARGET RANGE     ", &ShotRecord::targetRange, "Yards", 4, 67},
};

struct ShotCheck {
    bool (*refuses)();
    std::string_view firstLine;
    std::string_view secondLine;
};

// Order matters: only the first failing check speaks. 0 stands for a field left empty, so the
// velocity test of the first check leaves 0 to the blank-values check.
constexpr ShotCheck shotChecks[] = {
    {[] { return shot.muzzleVelocity > 0 && shot.muzzleVelocity < 1400; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES BELOW 1400 fps.", {}},
    {[] { return shot.muzzleVelocity > 4000; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES OVER 4000 fps.", {}},
    {[] { return shot.bulletDiameter >= 1; },
     "WHERE IS THE DECIMAL POINT? BULLET DIAMETER MUST BE LESS THAN ONE.", {}},
    {[] {
         return shot.bulletWeight == 0 || shot.bulletDiameter == 0 || shot.muzzleVelocity == 0 ||
                shot.zeroRange == 0 || shot.targetRange == 0;
     },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH BLANK VALUES IN ", "                  CRITICAL FORMULA AREAS."},
    // The model takes square roots of the velocity and needs forward ranges; a negative sight
    // height is a real set-up (sight below the bore line) and stays allowed.
    {[] { return shot.bulletWeight < 0 || shot.muzzleVelocity < 0 || shot.zeroRange < 0 || shot.targetRange < 0; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH NEGATIVE VALUES.", {}},
};

// Each entry's last text as typed, for Up on the next pass: the cartridge, then the numbers in
// the order of numberFields.
std::string keptCartridge;
std::string keptNumbers[std::size(numberFields)];

} // namespace

void enterShotData() {
    setTextMode();
    setColours(normalText);
    clearScreen();
    moveCursor(1, 30);
    shot.cartridge = enterText("CARTRIDGE  ", Prompt::plain, &keptCartridge);
    for (std::size_t at = 0; at < std::size(numberFields); ++at) {
        const NumberField& entry = numberFields[at];
        moveCursor(entry.row, entry.column);
        shot.*entry.field = enterNumber(entry.prompt, Prompt::plain, &keptNumbers[at]);
        // The label goes to its own place even when a refused entry moved the prompt down.
        moveCursor(entry.labelRow, entry.labelColumn);
        printLine(Channel::screen, entry.label);
    }
}

bool checkShotData() {
    for (const ShotCheck& check : shotChecks) {
        if (!check.refuses()) continue;
        if (check.secondLine.empty())
            showRefusal(refusalGreen, {check.firstLine});
        else
            showRefusal(refusalGreen, {check.firstLine, check.secondLine});
        return false;
    }
    return true;
}

const DiameterGroup* selectDiameterGroup() {
    for (const DiameterGroup& group : diameterGroups)
        if (shot.bulletDiameter == group.diameter) return &group;
    showRefusal(refusalRed, {"SORRY, YOUR BULLET SELECTION IS NOT SUPPORTED IN THE BASIC",
                             "VERSION OF THIS PROGRAM.    TO OBTAIN A CUSTOMIZED VERSION,",
                             "PLEASE READ THE INSTRUCTION SECTION ON CUSTOMIZED PROGRAMS."});
    return nullptr;
}

} // namespace vorlanx
