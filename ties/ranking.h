// The ranking of a block: finding its tie groups, and re-ranking a group by the scores typed for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "ties/results.h"
#include "ties/rules.h"

namespace ties {

struct TieGroup {
    std::size_t first = 0;
    std::size_t end = 0; // one past the group's last entry
    int criterion = 0;   // the criterion the dialog starts with
};

// The scores typed in one showing of a group, by the entry's place in the table; every entry
// without one has 0. Only what the operator typed is kept, so that a tie of millions costs nothing.
using EnteredScores = std::map<std::size_t, std::int16_t>;

// The next group to show, searched from scanStart, which moves to the group's first entry.
std::optional<TieGroup> findTieGroup(const EntryTable& table, std::size_t& scanStart);

// Whether the block will show any dialog at all.
bool blockHasTie(const EntryTable& table);

// Re-ranks the group by its entered scores under the criterion, in the criterion's order, and puts it
// in rank order.
void resolveGroup(EntryTable& table, const TieGroup& group, int criterion, const EnteredScores& scores);

// The same in a given order: which score is better, and what an entry without a typed score counts as.
void resolveGroup(EntryTable& table, const TieGroup& group, int criterion, const ScoreOrder& order,
                  const EnteredScores& scores);

} // namespace ties
