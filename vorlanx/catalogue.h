// The bullet catalogue: its diameter groups, type menus and coefficient rows, and the menu and fallback steps.
#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace vorlanx {

// A single weight, a range with both ends included, or "more than": strictly above the weight.
enum class SelectorKind { single, range, moreThan };

// Weights in grains. A single weight and a "more than" use low only.
struct WeightSelector {
    SelectorKind kind;
    float low;
    float high = 0;
};

struct CatalogueEntry {
    WeightSelector weight;
    std::string_view menuText; // the whole prompt as it stands on the screen
};

struct DiameterGroup {
    float diameter; // inches
    std::span<const CatalogueEntry> entries;
};

// The four groups in dispatch order: 0.224, 0.243, 0.284, 0.308 inch.
extern const std::span<const DiameterGroup> diameterGroups;

// The first entry of the group whose selector takes this weight, or nullptr.
const CatalogueEntry* findCatalogueEntry(const DiameterGroup& group, float weight);

// Shows the entry's menu at row 6, column 5 and reads the typed number into shot.bulletType.
void chooseBulletType(const CatalogueEntry& entry);

// The coefficient of the row keyed exactly by diameter, weight and type number.
std::optional<float> lookUpCoefficient(float diameter, float weight, float bulletType);

// The fallback prompt: reads shot.ballisticCoefficient; false, with its message shown, when refused.
bool askForCoefficient();

} // namespace vorlanx
