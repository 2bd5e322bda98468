// Tie groups of a block: finding them, the scoring dialog, and re-ranking a group by its scores.
#pragma once
#include <cstddef>
#include <optional>

#include "ties/results.h"

namespace ties {

// A dialog shows at most this many entries of a tie; the rest wait for a later showing.
constexpr std::size_t groupLimit = 20;

struct TieGroup {
    std::size_t first = 0;
    std::size_t end = 0; // one past the group's last entry
    int criterion = 0;   // the criterion the dialog starts with
};

// The next group to show, searched from scanStart, which moves to the group's first entry.
std::optional<TieGroup> findTieGroup(const EntryTable& table, std::size_t& scanStart);

// Whether the block will show any dialog at all.
bool blockHasTie(const EntryTable& table);

// Re-ranks the group by its entered scores under the criterion and puts it in rank order.
void resolveGroup(EntryTable& table, const TieGroup& group, int criterion);

// Runs the dialogs of one block until no tie group is left; Ctrl-C ends the run.
void resolveTies(EntryTable& table);

} // namespace ties
