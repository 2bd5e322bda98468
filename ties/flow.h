// The run from the banners to the closing message, in the order its steps come.
#pragma once

namespace ties {

// One whole run of the tool; it ends the program.
[[noreturn]] void runTies();

// Writes the criteria in use, one line each.
void listCriteria();

} // namespace ties
