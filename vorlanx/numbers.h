// Number and entry texts of the console: list-style numbers, the number masks, and the parsing of typed lines.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorlanx {

// A value as an output item: sign position ("-" or a blank), up to 7 significant digits in fixed or
// exponent notation, and one trailing blank.
std::string listStyle(float value);

// A value through a mask such as "####", "+##.#" or "###.#": right-aligned in the mask's width, or
// "%" and the whole number when it does not fit. No text for a string that is not a mask.
std::optional<std::string> maskedText(std::string_view mask, float value);

enum class EntryVerdict { accepted, invalid, overflow };

// An accepted value is always finite; an empty or blank line gives 0.
struct NumberEntry {
    EntryVerdict verdict = EntryVerdict::invalid;
    float value = 0;
};
NumberEntry parseNumberEntry(std::string_view line);

// An accepted text holds a comma only when it was typed inside double quotes.
struct TextEntry {
    bool accepted = false;
    std::string text;
};
TextEntry parseTextEntry(std::string_view line);

} // namespace vorlanx
