// Decimal numbers right-aligned in a field of blanks, as the tool prints ranks, scores and counts.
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

} // namespace ties
