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
// page 437 code, or keys::lacking when the page has none. A letter that a combining mark can change
// (e, then U+0301) is left unused at the end too, and with the mark becomes the one character (é);
// idle, it is the letter alone. CR is Enter at once, and an LF that follows it, in this call or the
// next before the input is idle, is part of the same line end: CR LF is one Enter, a lone CR or LF
// one Enter each.
// For a terminal whose character set is not UTF-8: each byte from 128 up is one character, typed as
// codes[byte - 128] (a code page 437 code, or -1 for one the page lacks: keys::lacking). Until then,
// such bytes are UTF-8.
void useNarrowInput(const int (&codes)[128]);

std::size_t decodeKeys(std::span<const std::uint8_t> bytes, bool inputIsIdle, std::vector<int>& keys);

// How long the backend waits for more input, with these bytes left unused, before it calls
// decodeKeys with inputIsIdle: -1 for as long as it takes when nothing is pending, sequenceWaitMs
// for a cut-off sequence and for an LF that may follow a CR (the Enter itself is already out),
// and a shorter wait for a letter that only waits for a combining mark.
int idleWaitMs(std::span<const std::uint8_t> pending, int sequenceWaitMs);

} // namespace platform
