// The run from the banners to the closing message, and every way it ends with its exit status.
#pragma once
#include <string_view>

namespace ties {

constexpr int normalStatus = 0; // the normal end and the operator's quit answers
constexpr int errorStatus = 1;  // every end with an "***Error" message

constexpr std::string_view writeFailureMessage = "\n\n***Error: Unable to write to this disk!\n\n";

// One whole run of the tool; it ends the program.
[[noreturn]] void runTies();

// Writes the criteria in use, one line each.
void listCriteria();

// Closes every file that is open, so what was written stays, and ends the program. A file that
// fails to close turns any other end into the write failure.
[[noreturn]] void endRun(int status);

// Shows the error message and ends the run with the error status.
[[noreturn]] void failRun(std::string_view message);

} // namespace ties
