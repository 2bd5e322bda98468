// The criteria table: reading it from RULES.TIE, and the dialog that defines the criteria and saves them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ties/files.h"

namespace ties {

constexpr int maxCriteria = 9;
constexpr std::size_t criterionTextLimit = 30;
constexpr std::size_t parametersLimit = 135;

struct Criterion {
    char direction = 'l'; // only 'h' makes the high score best
    std::string text;     // its underscores are the digit marks of the score
};

// Slots 1 to 9; slot 0 stays unused so that criterion n lives at criteria[n].
extern Criterion criteria[maxCriteria + 1];
extern int criterionCount;

bool highIsBest(int criterion);

// How a criterion ranks the scores typed under it: which of two scores is the better, and what an
// entry counts as when no score was typed for it.
struct ScoreOrder {
    bool higherIsBetter = false;
    std::int16_t unscored = 0;
};

// The order of criterion n, by its direction character, from the table of criterion kinds: a new
// kind of criterion is one more row there.
ScoreOrder scoreOrderOf(int criterion);

// Reads the open rules file into the table; a wrong criterion number ends the run with its message.
void readRules(TextReader& rulesFile);

// readRules without ending the run: the error message it would show, or "" when the file read well.
std::string readRulesTable(TextReader& rulesFile);

// The definition dialog; returns with the saved criteria in the table and RULES.TIE written whole,
// or ends the run with RULES.TIE as it was.
void defineRules();

} // namespace ties
