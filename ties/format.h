// Decimal numbers as the tool shows them, right-aligned in blanks, and reads them, digit by digit.
#pragma once
#include <cstddef>
#include <string>

namespace ties {

// A number wider than the field is not cut here; callers that need a fixed width take what they need.
inline std::string rightAligned(long value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() >= width) return digits;
    return std::string(width - digits.size(), ' ') + digits;
}

// Whether a character code, read from a file or the keyboard, is one of the digits 0 to 9.
// One unsigned comparison, since it runs for every rank field of a long list.
constexpr bool isDigit(int character) { return static_cast<unsigned>(character - '0') < 10u; }

} // namespace ties
