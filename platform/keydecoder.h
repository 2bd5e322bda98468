// Key decoding: the bytes a terminal sends for each key, turned into the PC's key codes (platform/keys.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The longest escape sequence or character left pending; anything longer is dropped as garbage.
constexpr std::size_t maxPendingKeyBytes = 32;

// Decodes bytes into keys, appended to keys, and returns how many bytes it used. An escape sequence or a
// UTF-8 character cut off at the end is left unused, for the next call with more bytes after it, unless
// inputIsIdle says nothing more came for a while: then a lone Esc is the Esc key and any other
// incomplete sequence is dropped. Unknown sequences are dropped whole; a UTF-8 character is its code
// page 437 code, or dropped when the page has none.
// For a terminal whose character set is not UTF-8: each byte from 128 up is one character, typed as
// codes[byte - 128] (a code page 437 code, or -1 to drop it). Until then, such bytes are UTF-8.
void useNarrowInput(const int (&codes)[128]);

std::size_t decodeKeys(std::span<const std::uint8_t> bytes, bool inputIsIdle, std::vector<int>& keys);

} // namespace platform
