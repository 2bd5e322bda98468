// Key decoding: the bytes a terminal sends for each key, turned into the PC's key codes (platform/keys.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The longest escape sequence or character left pending; anything longer is dropped as garbage.
constexpr std::size_t maxPendingKeyBytes = 32;

// What decoding carries from one call to the next, held by the caller: a terminal backend keeps one
// for its input, a test one per stream. A new value decodes UTF-8 at the start of a stream.
struct KeyDecoderState {
    // A terminal whose character set is not UTF-8: each byte from 128 up is one character, typed as
    // narrowCodes[byte - 128] (a code page 437 code, or -1 for one the page lacks: keys::lacking).
    bool narrowInput = false;
    std::array<int, 128> narrowCodes{};
    // The last key was Enter from a CR: an LF right after it (and inside a paste a CR too) is the rest
    // of the same line end, not a second Enter.
    bool afterCarriageReturn = false;
    // Between the terminal's marks around pasted text (bracketed paste, ESC [ 200 ~ to ESC [ 201 ~).
    bool inPaste = false;
};

// The state for a narrow character set, its bytes from 128 up typed as these codes.
KeyDecoderState narrowKeyInput(const int (&codes)[128]);

// Decodes bytes into keys, appended to keys, and returns how many bytes it used; what it needs to
// know of the bytes before these is in state, which it updates, and nothing else: the same state and
// bytes always give the same keys.
//
// An escape sequence or a UTF-8 character cut off at the end is left unused, for the next call with
// more bytes after it, unless inputIsIdle says nothing more came for a while: then a lone Esc is the
// Esc key and any other incomplete sequence is dropped. Unknown sequences are dropped whole; Esc and a
// letter together (Alt+letter, as a terminal sends it) are that letter's extended key
// (keys::altLetter); Esc and anything else is the Esc key and then that key. A UTF-8 character is its
// code page 437 code, or keys::lacking when the page has none. A letter that a combining mark can
// change (e, then U+0301) is left unused at the end too, and with the mark becomes the one character
// (é); idle, it is the letter alone. CR is Enter at once, and an LF that follows it, in this call or the
// next before the input is idle, is part of the same line end: CR LF is one Enter, a lone CR or LF
// one Enter each.
//
// Pasted text between the paste marks is typed text: CR LF and CR CR (a multiplexer's paste turns LF
// into CR) are one Enter each however the reads cut them, a lone CR or LF one Enter; every other
// control character (Esc, Tab, Ctrl+C, Backspace) is keys::lacking, to be refused with the bell. A
// call with no bytes at all and inputIsIdle, which the backend makes after idleWaitMs of quiet, ends
// a paste whose closing mark never came.
std::size_t decodeKeys(KeyDecoderState& state, std::span<const std::uint8_t> bytes, bool inputIsIdle,
                       std::vector<int>& keys);

// How long the backend waits for more input, with these bytes left unused, before it calls
// decodeKeys with inputIsIdle: -1 for as long as it takes when nothing is pending, sequenceWaitMs
// for a cut-off sequence and for an LF that may follow a CR typed (the Enter itself is already out),
// a shorter wait for a letter that only waits for a combining mark, and a second for the closing
// mark of an open paste.
int idleWaitMs(const KeyDecoderState& state, std::span<const std::uint8_t> pending, int sequenceWaitMs);

} // namespace platform
