// The key decoder on any byte stream, cut into the pieces reads from a terminal may bring.
#include <algorithm>
#include <vector>

#include "fuzz/checks.h"
#include "platform/keydecoder.h"
#include "platform/keys.h"

namespace fuzz {

namespace {

constexpr std::uint8_t esc = 0x1B;

// Piece lengths from a small generator, so that one seed byte gives a whole pattern of cuts.
struct Cuts {
    std::uint32_t state;
    std::size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 40;
    }
    bool idleNow() { return ((state >> 8) & 7) == 0; }
};

bool isKeyCode(int key) {
    if (key >= 0 && key <= 255) return true;
    return keys::isExtended(key) && key < 2 * keys::extendedFlag && keys::scanCode(key) != 0;
}

// An escape sequence that runs into the pending limit is dropped in part when it arrives in pieces; only
// inputs without one decode the same however they are cut.
bool hasOverlongSequence(Bytes stream) {
    for (std::size_t at = 0; at + 1 < stream.size(); ++at) {
        if (stream[at] != esc || (stream[at + 1] != '[' && stream[at + 1] != 'O')) continue;
        std::size_t end = at + 2;
        while (end < stream.size() && stream[end] >= 0x20 && stream[end] <= 0x3F) ++end;
        if (end - at + 1 >= platform::maxPendingKeyBytes) return true;
    }
    return false;
}

// Without Esc and bytes above 127 every byte is a key of its own, but for the LF of a CR LF.
bool isPlain(Bytes stream) {
    for (std::uint8_t byte : stream)
        if (byte == esc || byte >= 0x80) return false;
    return true;
}

// The keys of a plain stream: one per byte, but the LF of a CR LF pair is part of the CR's Enter
// unless the input went idle between the two (idleAfter: the offsets where it did).
std::vector<int> plainKeys(Bytes stream, const std::vector<std::size_t>& idleAfter) {
    std::vector<int> keys;
    for (std::size_t k = 0; k < stream.size(); ++k) {
        const std::uint8_t byte = stream[k];
        const bool pausedBefore = std::find(idleAfter.begin(), idleAfter.end(), k) != idleAfter.end();
        if (byte == '\n' && k > 0 && stream[k - 1] == '\r' && !pausedBefore) continue;
        keys.push_back(byte == 0x7F ? keys::backspace : byte == '\n' ? keys::enter : byte);
    }
    return keys;
}

} // namespace

std::string checkKeys(Bytes data) {
    if (data.empty()) return "";
    Cuts cuts{data[0]};
    const bool idlePauses = (data[0] & 0x80) != 0;
    const Bytes stream = data.subspan(1);

    std::vector<std::uint8_t> pending;
    std::vector<int> inPieces;
    platform::KeyDecoderState state;
    std::vector<std::size_t> idleAfter;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t piece = std::min(cuts.next(), stream.size() - at);
        pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + piece));
        at += piece;
        const bool idle = idlePauses && cuts.idleNow();
        if (idle) idleAfter.push_back(at);
        std::size_t used = platform::decodeKeys(state, pending, idle, inPieces);
        if (used > pending.size()) return "the decoder used more bytes than it was given";
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        if (idle && !pending.empty()) return "bytes left unused although the input was idle";
        if (pending.size() >= platform::maxPendingKeyBytes) return "more bytes pending than the bound";
    }
    std::size_t used = platform::decodeKeys(state, pending, true, inPieces);
    if (used != pending.size()) return "bytes left unused at the end of the input";

    for (int key : inPieces)
        if (!isKeyCode(key)) return "a key code that is neither a character nor an extended key: " + std::to_string(key);
    if (inPieces.size() > stream.size()) return "more keys than bytes";

    if (isPlain(stream)) {
        const std::vector<int> expected = plainKeys(stream, idleAfter);
        if (inPieces.size() != expected.size()) return "a plain byte was lost";
        if (inPieces != expected) return "a plain byte became another key";
    }
    if (!idlePauses && !hasOverlongSequence(stream)) {
        std::vector<int> whole;
        platform::KeyDecoderState fresh;
        platform::decodeKeys(fresh, stream, true, whole);
        if (whole != inPieces) return "the keys depend on where reads cut the input";
    }
    return "";
}

} // namespace fuzz
