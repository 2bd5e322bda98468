#include "vorlanx/catalogue.h"

#include <string>

#include "vorlanx/catalogue_testing.h"
#include "vorlanx/colours.h"
#include "vorlanx/console.h"
#include "vorlanx/shotrecord.h"

namespace vorlanx {

namespace {

// 0.284 inch at 150 grains and 0.308 inch at 190 grains offer the same single match bullet.
constexpr std::string_view matchOrOther = "SELECT BULLET TYPE  1) HPBT Match  2) Other    #";

// 0.224 inch
constexpr CatalogueEntry entries224[] = {
    {{SelectorKind::single, 40.0f}, "SELECT BULLET TYPE  1) Hornet  2) HP  3) Other    #"},
    {{SelectorKind::single, 45.0f}, "SELECT BULLET TYPE  1) Hornet  2) SP  3) Spitzer  4) Other    #"},
    {{SelectorKind::single, 50.0f}, "SELECT BULLET TYPE  1) SP  2) Spitzer  3) Blitz  4) Other    #"},
    {{SelectorKind::single, 52.0f}, "SELECT BULLET TYPE  1) HP  2) Gold Match  3) HPBT  4) Other   #"},
    {{SelectorKind::single, 53.0f}, "SELECT BULLET TYPE  1) HP Match  2) Other   #"},
    {{SelectorKind::single, 55.0f}, "SELECT BULLET TYPE  1) Blitz  2) SP  3) FMJ  4) FMJBT  5) Spitzer                                   6) SBT  7) HPBT  8) Other  #"},
    {{SelectorKind::moreThan, 55.0f}, "SELECT BULLET TYPE  1) HP  2) SP  3) HPBT  4) Semi-Spitzer  5) Other  #"},
};

// 0.243 inch
constexpr CatalogueEntry entries243[] = {
    {{SelectorKind::range, 60.0f, 80.0f}, "SELECT BULLET TYPE  1) HP  2) HPBT Match  3) Spitzer  4) Other    #"},
    {{SelectorKind::single, 85.0f}, "SELECT BULLET TYPE  1) HPBT  2) Boat tail  3) Spitzer  4) Other    #"},
    {{SelectorKind::single, 90.0f}, "SELECT BULLET TYPE  1) FMJBT  2) FMJ  3) Spitzer  4) Other    #"},
    {{SelectorKind::single, 100.0f}, "SELECT BULLET TYPE  1) Spitzer  2) SBT  3) SP  4) Other    #"},
    {{SelectorKind::single, 105.0f}, "SELECT BULLET TYPE  1) Spitzer  2) Other    #"},
};

// 0.284 inch
constexpr CatalogueEntry entries284[] = {
    {{SelectorKind::range, 115.0f, 130.0f}, "SELECT BULLET TYPE  1) HP  2) Spitzer  3) Other    #"},
    {{SelectorKind::single, 140.0f}, "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) Other    #"},
    {{SelectorKind::single, 145.0f}, "SELECT BULLET TYPE  1) BT  2) Spitzer  3) Other    #"},
    {{SelectorKind::single, 150.0f}, matchOrOther},
    {{SelectorKind::single, 160.0f}, "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) Mag-tip  4) Grand Slam                                   5) Other    #"},
    {{SelectorKind::range, 168.0f, 170.0f}, "SELECT BULLET TYPE  1) HPBT Match  2) RN  3) Other    #"},
    {{SelectorKind::single, 175.0f}, "SELECT BULLET TYPE  1) SBT  2) Mag-Tip  3) Grand Slam  4) Other    #"},
};

// 0.308 inch
constexpr CatalogueEntry entries308[] = {
    {{SelectorKind::single, 100.0f}, "SELECT BULLET TYPE  1) Plinker  2) Other    #"},
    {{SelectorKind::single, 110.0f}, "SELECT BULLET TYPE  1) HP  2) RN  3) SP  4) Other    #"},
    {{SelectorKind::range, 125.0f, 130.0f}, "SELECT BULLET TYPE  1) Spitzer  2) HP  3) Flat Nose  4) Other    #"},
    {{SelectorKind::single, 150.0f}, "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) FMJBT  4) HPBT Match  5) RN                              6) Flat Nose  7) Mag-Tip  8) Other    #"},
    {{SelectorKind::single, 165.0f}, "SELECT BULLET TYPE  1) HPBT  2) SBT  3) RN  4) Spitzer  5) Grand Slam                               6) Other    #"},
    {{SelectorKind::range, 168.0f, 170.0f}, "SELECT BULLET TYPE  1) HPBT Match  2) Flat Nose  3) Other    #"},
    {{SelectorKind::single, 180.0f}, "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) RN  4) Mag-Tip  5) Grand Slam                            6) HPBT Match  7) Other    #"},
    {{SelectorKind::single, 190.0f}, matchOrOther},
    {{SelectorKind::single, 200.0f}, "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) HPBT Match  4) Other    #"},
    {{SelectorKind::single, 220.0f}, "SELECT BULLET TYPE  1) RN  2) HPBT Match  3) Other    #"},
};

constexpr DiameterGroup groups[] = {
    {0.224f, entries224},
    {0.243f, entries243},
    {0.284f, entries284},
    {0.308f, entries308},
};

// Keyed by diameter, weight and type number; the order carries no meaning.
constexpr CoefficientRow coefficientTable[] = {
    {0.224f, 40.0f, 1, 0.124f}, // Hornet
    {0.224f, 40.0f, 2, 0.16f}, // HP
    {0.224f, 45.0f, 1, 0.152f}, // Hornet
    {0.224f, 45.0f, 2, 0.191f}, // SP
    {0.224f, 45.0f, 3, 0.204f}, // Spitzer
    {0.224f, 50.0f, 1, 0.214f}, // SP
    {0.224f, 50.0f, 2, 0.254f}, // Spitzer
    {0.224f, 50.0f, 3, 0.254f}, // Blitz
    {0.224f, 52.0f, 1, 0.225f}, // HP
    {0.224f, 52.0f, 2, 0.225f}, // Gold Match
    {0.224f, 52.0f, 3, 0.254f}, // HPBT
    {0.224f, 53.0f, 1, 0.238f}, // HP Match
    {0.224f, 55.0f, 1, 0.279f}, // Blitz
    {0.224f, 55.0f, 2, 0.236f}, // SP
    {0.224f, 55.0f, 3, 0.189f}, // FMJ
    {0.224f, 55.0f, 4, 0.314f}, // FMJBT
    {0.224f, 55.0f, 5, 0.279f}, // Spitzer
    {0.224f, 55.0f, 6, 0.299f}, // SBT
    {0.224f, 55.0f, 7, 0.195f}, // HPBT
    {0.224f, 60.0f, 1, 0.24f}, // HP
    {0.224f, 63.0f, 2, 0.264f}, // SP
    {0.224f, 69.0f, 3, 0.331f}, // HPBT
    {0.224f, 70.0f, 4, 0.214f}, // Semi-Spitzer

    {0.243f, 60.0f, 1, 0.195f}, // HP
    {0.243f, 70.0f, 2, 0.263f}, // HPBT Match
    {0.243f, 75.0f, 1, 0.244f}, // HP
    {0.243f, 80.0f, 3, 0.365f}, // Spitzer
    {0.243f, 85.0f, 1, 0.294f}, // HPBT
    {0.243f, 85.0f, 2, 0.404f}, // Boat tail
    {0.243f, 85.0f, 3, 0.321f}, // Spitzer
    {0.243f, 90.0f, 1, 0.379f}, // FMJBT
    {0.243f, 90.0f, 2, 0.328f}, // FMJ
    {0.243f, 90.0f, 3, 0.385f}, // Spitzer
    {0.243f, 100.0f, 1, 0.378f}, // Spitzer
    {0.243f, 100.0f, 2, 0.421f}, // SBT
    {0.243f, 100.0f, 3, 0.33f}, // SP
    {0.243f, 105.0f, 1, 0.207f}, // Spitzer; its "Other" gets the fallback prompt like every other "Other"

    {0.284f, 115.0f, 1, 0.257f}, // HP
    {0.284f, 120.0f, 2, 0.38f}, // Spitzer
    {0.284f, 130.0f, 2, 0.38f}, // Spitzer
    {0.284f, 140.0f, 1, 0.481f}, // SBT
    {0.284f, 140.0f, 2, 0.443f}, // Spitzer
    {0.284f, 145.0f, 1, 0.502f}, // BT
    {0.284f, 145.0f, 2, 0.457f}, // Spitzer
    {0.284f, 150.0f, 1, 0.53f}, // HPBT Match
    {0.284f, 160.0f, 1, 0.552f}, // SBT
    {0.284f, 160.0f, 2, 0.502f}, // Spitzer
    {0.284f, 160.0f, 3, 0.354f}, // Mag-tip
    {0.284f, 160.0f, 4, 0.415f}, // Grand Slam
    {0.284f, 168.0f, 1, 0.62f}, // HPBT Match
    {0.284f, 170.0f, 2, 0.323f}, // RN
    {0.284f, 175.0f, 1, 0.604f}, // SBT
    {0.284f, 175.0f, 2, 0.385f}, // Mag-Tip
    {0.284f, 175.0f, 3, 0.465f}, // Grand Slam

    {0.308f, 100.0f, 1, 0.124f}, // Plinker
    {0.308f, 110.0f, 1, 0.185f}, // HP
    {0.308f, 110.0f, 2, 0.144f}, // RN
    {0.308f, 110.0f, 3, 0.273f}, // SP
    {0.308f, 125.0f, 1, 0.33f}, // Spitzer
    {0.308f, 130.0f, 2, 0.263f}, // HP
    {0.308f, 130.0f, 3, 0.248f}, // Flat Nose
    {0.308f, 150.0f, 1, 0.416f}, // SBT
    {0.308f, 150.0f, 2, 0.387f}, // Spitzer
    {0.308f, 150.0f, 3, 0.448f}, // FMJBT
    {0.308f, 150.0f, 4, 0.426f}, // HPBT Match
    {0.308f, 150.0f, 5, 0.233f}, // RN
    {0.308f, 150.0f, 6, 0.268f}, // Flat Nose
    {0.308f, 150.0f, 7, 0.301f}, // Mag-Tip
    {0.308f, 165.0f, 1, 0.386f}, // HPBT
    {0.308f, 165.0f, 2, 0.453f}, // SBT
    {0.308f, 165.0f, 3, 0.274f}, // RN
    {0.308f, 165.0f, 4, 0.459f}, // Spitzer
    {0.308f, 165.0f, 5, 0.393f}, // Grand Slam
    {0.308f, 168.0f, 1, 0.475f}, // HPBT Match
    {0.308f, 170.0f, 2, 0.304f}, // Flat Nose
    {0.308f, 180.0f, 1, 0.53f}, // SBT
    {0.308f, 180.0f, 2, 0.445f}, // Spitzer
    {0.308f, 180.0f, 3, 0.322f}, // RN
    {0.308f, 180.0f, 4, 0.352f}, // Mag-Tip
    {0.308f, 180.0f, 5, 0.436f}, // Grand Slam
    {0.308f, 180.0f, 6, 0.53f}, // HPBT Match
    {0.308f, 190.0f, 1, 0.56f}, // HPBT Match
    {0.308f, 200.0f, 1, 0.592f}, // SBT
    {0.308f, 200.0f, 2, 0.556f}, // Spitzer
    {0.308f, 200.0f, 3, 0.595f}, // HPBT Match
    {0.308f, 220.0f, 1, 0.379f}, // RN
    {0.308f, 220.0f, 2, 0.63f}, // HPBT Match
};

// The texts last accepted at the type menu and at the coefficient prompt, for Up the next time they
// are asked. Any number is a menu's answer; a coefficient is accepted only once it has passed its
// checks, so a refused one never replaces the one before it.
std::string keptBulletType;
std::string keptCoefficient;

} // namespace

const std::span<const DiameterGroup> diameterGroups = groups;
const std::span<const CoefficientRow> coefficientRows = coefficientTable;

bool weightMatches(const WeightSelector& selector, float weight) {
    switch (selector.kind) {
    case SelectorKind::single: return weight == selector.low;
    case SelectorKind::range: return weight >= selector.low && weight <= selector.high;
    case SelectorKind::moreThan: return weight > selector.low;
    }
    return false;
}

const CatalogueEntry* findCatalogueEntry(const DiameterGroup& group, float weight) {
    for (const CatalogueEntry& entry : group.entries)
        if (weightMatches(entry.weight, weight)) return &entry;
    return nullptr;
}

void chooseBulletType(const CatalogueEntry& entry) {
    moveCursor(6, 5);
    shot.bulletType = enterNumber(entry.menuText, Prompt::plain, &keptBulletType);
}

std::optional<float> lookUpCoefficient(float diameter, float weight, float bulletType) {
    for (const CoefficientRow& row : coefficientTable)
        if (row.diameter == diameter && row.weight == weight && static_cast<float>(row.typeNumber) == bulletType)
            return row.coefficient;
    return std::nullopt;
}

bool askForCoefficient() {
    // Columns 1 to 4 and 80 are left alone: only the menu's own area is blanked.
    moveCursor(6, 5);
    printBlanks(Channel::screen, 75);
    moveCursor(7, 5);
    printBlanks(Channel::screen, 75);
    moveCursor(6, 1);
    // "BALISTIC" is the prompt's own spelling, shown as it stands.
    std::string typed = keptCoefficient;
    shot.ballisticCoefficient = enterNumber(
        " BALISTIC COEFFICIENT OF YOUR BULLET IS NOT IN PROGRAM - PLEASE FURNISH >", Prompt::plain, &typed);
    // Tested as "not less than one" so that a value that compares false every way is refused too.
    if (!(shot.ballisticCoefficient < 1)) {
        showRefusal(refusalGreen, {"WHERE IS THE DECIMAL POINT? COEFFICIENT MUST BE LESS THAN ONE."});
        return false;
    }
    // The model divides by the coefficient, so 0 and below cannot go on.
    if (!(shot.ballisticCoefficient > 0)) {
        showRefusal(refusalGreen, {"SORRY, COEFFICIENT MUST BE GREATER THAN ZERO."});
        return false;
    }
    keptCoefficient = typed;
    return true;
}

} // namespace vorlanx
