// Test seams of the bullet catalogue (catalogue.cpp): its coefficient rows and its weight test, for
// checks over the whole table. The calculator reaches the rows only through lookUpCoefficient.
#pragma once
#include <span>

#include "vorlanx/catalogue.h"

namespace vorlanx {

// One coefficient row, keyed by diameter (inches), weight (grains) and type number.
struct CoefficientRow {
    float diameter;
    float weight;
    int typeNumber;
    float coefficient;
};

// All 87 rows, in the table's order, which carries no meaning.
extern const std::span<const CoefficientRow> coefficientRows;

// True when the selector takes this weight, compared exactly.
bool weightMatches(const WeightSelector& selector, float weight);

} // namespace vorlanx
