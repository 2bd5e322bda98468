// The benchmark table: one row per figure, with its goal and verdict, printed once at the end.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// A figure with a goal passes when its value is at most the goal; one without a goal is only reported.
void addFigure(std::string_view figure, double value, std::string_view unit, std::optional<double> goal);

// A figure that could not be measured, with the reason in place of its value.
void addFailure(std::string_view figure, std::string_view reason);

// A line of explanation printed under the table.
void addNote(std::string_view note);

// The table, the notes and the machine the figures were taken on; false when any figure fell short
// or failed.
bool printTable();

} // namespace bench
