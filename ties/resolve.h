// The tie dialog: showing each tie group of a block, taking the scores typed for it, and the commands.
#pragma once
#include <cstddef>

#include "ties/results.h"

namespace ties {

// A dialog shows this many entries of a tie at most; a larger tie scrolls through them.
constexpr std::size_t shownRows = 20;

// Runs the dialogs of one block until no tie group is left; Ctrl-C ends the run.
void resolveTies(EntryTable& table);

} // namespace ties
