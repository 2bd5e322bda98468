// The promises each fuzz target holds a module to: one check per target, any bytes in, the first broken promise out.
//
// A check returns "" when every promise held for this input, otherwise a short account of the one that
// broke. The libFuzzer targets abort on a non-empty answer; replay_test.cpp runs the seed corpus and every
// input a fuzzer ever found through the same checks in the normal suite.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;

// Numeric and text entry of the calculator: an accepted number is finite and reads back through list
// style, an accepted text has no comma outside quotes. A first byte of 0xFF types the rest as keys into
// the line editor first (0 then a byte is an extended key), which keeps its 255-character limit and its echo.
std::string checkEntry(Bytes data);

// The key decoder, fed the bytes in pieces the first byte chooses: no unused byte beyond a bounded
// pending sequence, nothing left once the input is idle, and the same keys as in one piece.
std::string checkKeys(Bytes data);

// List style and the three masks for the single whose bits are the first four bytes: the forms and
// widths of the rules, and the value back from the text to the digits shown.
std::string checkNumbers(Bytes data);

// The RULES.TIE reader on the bytes as the file: a table of at most 9 criteria, or its error message.
std::string checkRules(Bytes data);

// The RESULT.TXT block reader, the tie search and re-ranking, and the block writer on the bytes as the
// file. The last byte chooses 0 to 3 criteria and seeds the scores typed; every tie is then accepted or
// settled. Every line's text is kept, each settled rank follows from the scores, and without criteria
// the output is the input line by line, carriage returns dropped, cut at character 26, every line ended
// by CR LF. Each block is the one the rules make of the lines, copied as it was read exactly when its
// lines all end in CR LF alone and it has no tie that counts. A first byte with its top bit set puts a
// long line first, so the rest straddles the edge of a 1 MiB read; a last byte with its top bit set ends
// every line in CR LF, so that long runs of lines go out as they came in.
std::string checkBlocks(Bytes data);

struct Target {
    std::string_view name; // also the folder of its seeds under fuzz/corpus/
    std::string (*check)(Bytes);
};

inline constexpr Target targets[] = {
    {"entry", checkEntry}, {"keys", checkKeys}, {"numbers", checkNumbers}, {"rules", checkRules}, {"blocks", checkBlocks},
};

} // namespace fuzz
