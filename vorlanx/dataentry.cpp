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

// The number entries as bits, in the order of numberFields.
constexpr unsigned weightEntry = 1u << 0;
constexpr unsigned diameterEntry = 1u << 1;
constexpr unsigned velocityEntry = 1u << 2;
constexpr unsigned zeroEntry = 1u << 4;
constexpr unsigned targetEntry = 1u << 5;

// A check refuses the pass when one of its entries holds a value it refuses; those entries are the
// ones refused.
struct ShotCheck {
    unsigned entries;
    bool (*refuses)(float value);
    std::string_view firstLine;
    std::string_view secondLine;
};

// Order matters: only the first failing check speaks. 0 stands for a field left empty, so the
// velocity test of the first check leaves 0 to the blank-values check.
constexpr ShotCheck shotChecks[] = {
    {velocityEntry, [](float velocity) { return velocity > 0 && velocity < 1400; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES BELOW 1400 fps.", {}},
    {velocityEntry, [](float velocity) { return velocity > 4000; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION ON VELOCITIES OVER 4000 fps.", {}},
    {diameterEntry, [](float diameter) { return diameter >= 1; },
     "WHERE IS THE DECIMAL POINT? BULLET DIAMETER MUST BE LESS THAN ONE.", {}},
    {weightEntry | diameterEntry | velocityEntry | zeroEntry | targetEntry, [](float value) { return value == 0; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH BLANK VALUES IN ", "                  CRITICAL FORMULA AREAS."},
    // The model takes square roots of the velocity and needs forward ranges; a negative sight
    // height is a real set-up (sight below the bore line) and stays allowed.
    {weightEntry | velocityEntry | zeroEntry | targetEntry, [](float value) { return value < 0; },
     "SORRY, THIS PROGRAM WILL NOT FUNCTION WITH NEGATIVE VALUES.", {}},
};

// The entries among the check's whose values it refuses; none when the check passes.
unsigned refusedBy(const ShotCheck& check) {
    unsigned refused = 0;
    for (std::size_t at = 0; at < std::size(numberFields); ++at)
        if ((check.entries & (1u << at)) && check.refuses(shot.*numberFields[at].field)) refused |= 1u << at;
    return refused;
}

const DiameterGroup* groupOf(float diameter) {
    for (const DiameterGroup& group : diameterGroups)
        if (diameter == group.diameter) return &group;
    return nullptr;
}

// Each entry's last accepted text as typed, for Up on the next pass: the cartridge, then the numbers
// in the order of numberFields. A number's text of this pass waits in typedNumbers until the checks
// have taken its value: a refused value (1000 ft/s) never replaces the one before it (2950).
std::string keptCartridge;
std::string keptNumbers[std::size(numberFields)];
std::string typedNumbers[std::size(numberFields)];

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
        typedNumbers[at] = keptNumbers[at];
        shot.*entry.field = enterNumber(entry.prompt, Prompt::plain, &typedNumbers[at]);
        // The label goes to its own place even when a refused entry moved the prompt down.
        moveCursor(entry.labelRow, entry.labelColumn);
        printLine(Channel::screen, entry.label);
    }
}

bool checkShotData() {
    // Every check is asked, not only the first that fails, so that each refused value is known.
    const ShotCheck* speaking = nullptr;
    unsigned refused = 0;
    for (const ShotCheck& check : shotChecks) {
        const unsigned found = refusedBy(check);
        if (found != 0 && speaking == nullptr) speaking = &check;
        refused |= found;
    }
    if (groupOf(shot.bulletDiameter) == nullptr) refused |= diameterEntry;
    for (std::size_t at = 0; at < std::size(numberFields); ++at)
        if (!(refused & (1u << at))) keptNumbers[at] = typedNumbers[at];
    if (speaking == nullptr) return true;
    if (speaking->secondLine.empty())
        showRefusal(refusalGreen, {speaking->firstLine});
    else
        showRefusal(refusalGreen, {speaking->firstLine, speaking->secondLine});
    return false;
}

const DiameterGroup* selectDiameterGroup() {
    if (const DiameterGroup* group = groupOf(shot.bulletDiameter)) return group;
    showRefusal(refusalRed, {"SORRY, YOUR BULLET SELECTION IS NOT SUPPORTED IN THE BASIC",
                             "VERSION OF THIS PROGRAM.    TO OBTAIN A CUSTOMIZED VERSION,",
                             "PLEASE READ THE INSTRUCTION SECTION ON CUSTOMIZED PROGRAMS."});
    return nullptr;
}

} // namespace vorlanx
