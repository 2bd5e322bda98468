// Finding the lines of a block in the reader's buffer, and the blocks that go out as they came in,
// fast enough that a long list costs no more than a copy.
//
// Lines of a result list are short. The search compares sixteen bytes at a time in place, or 64 at a
// time with the marks kept from one line to the next, rather than calling the library for each line;
// where the processor has no such comparisons, a plain loop does the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vector>

#include "ties/files.h"
#include "ties/format.h"
#include "ties/results.h"

namespace ties {

// Up to two of the marked bytes: enough to tell none, one and more apart.
inline std::size_t noneOneOrTwo(std::uint64_t marks) { return (marks != 0) + ((marks & (marks - 1)) != 0); }

#if defined(__SSE2__)
// For 64 bytes, one bit for each line feed and one for each carriage return.
struct WindowMarks {
    std::uint64_t feeds = 0;
    std::uint64_t returns = 0;
};

inline std::uint64_t marksIn(__m128i bytes, __m128i character) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, character))));
}

inline WindowMarks marksOf(const char* from) {
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i* at = reinterpret_cast<const __m128i*>(from);
    __m128i first = _mm_loadu_si128(at);
    __m128i second = _mm_loadu_si128(at + 1);
    __m128i third = _mm_loadu_si128(at + 2);
    __m128i fourth = _mm_loadu_si128(at + 3);
    return {marksIn(first, feed) | marksIn(second, feed) << 16 | marksIn(third, feed) << 32 | marksIn(fourth, feed) << 48,
            marksIn(first, carriageReturn) | marksIn(second, carriageReturn) << 16 |
                marksIn(third, carriageReturn) << 32 | marksIn(fourth, carriageReturn) << 48};
}
#endif

// The first line feed in [from, end), or nullptr. `returns` counts the carriage returns before it,
// no more than two in each step of sixteen bytes: enough to tell none, one and more apart.
inline const char* findLineFeed(const char* from, const char* end, std::size_t& returns) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
        unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturn)));
        if (feeds != 0) {
            unsigned at = static_cast<unsigned>(__builtin_ctz(feeds));
            returns += noneOneOrTwo(crs & ((1u << at) - 1));
            return from + at;
        }
        returns += noneOneOrTwo(crs);
    }
#endif
    for (; from < end; ++from) {
        if (*from == '\n') return from;
        returns += *from == '\r';
    }
    return nullptr;
}

// Calls onLine(line, bytes) for each next line of the block, bytes being the line as it stands in the
// buffer, until onLine returns false (true then) or the file ends (false). The places are kept in
// locals while the buffer holds whole lines: this is the loop that runs once for every line of a list.
template <typename OnLine>
inline bool forEachLine(TextReader& reader, OnLine&& onLine) {
    for (;;) {
        const char* base = reader.buffer;
        const std::size_t keep = reader.keep;
        const char* end = base + reader.end;
        const char* from = base + reader.at; // the start of the next line
        std::size_t returns = 0;              // of that line, in bytes already looked at
        auto lineAt = [&](const char* feed) {
            std::size_t size = static_cast<std::size_t>(feed - from);
            bool endsInCrLf = size > 0 && feed[-1] == '\r';
            return LineSpan{static_cast<std::size_t>(from - base) - keep, size, endsInCrLf,
                            returns > (endsInCrLf ? 1u : 0u)};
        };
        const char* window = from;
#if defined(__SSE2__)
        // 64 bytes at a time, marks kept from one line to the next: each byte is looked at once.
        for (; end - window >= 64; window += 64) {
            WindowMarks marks = marksOf(window);
            std::uint64_t feeds = marks.feeds;
            std::uint64_t crs = marks.returns;
            // Marks before the line's start belong to lines already done.
            std::uint64_t fromLine = from > window ? ~std::uint64_t{0} << (from - window) : ~std::uint64_t{0};
            feeds &= fromLine;
            crs &= fromLine;
            while (feeds != 0) {
                unsigned at = static_cast<unsigned>(__builtin_ctzll(feeds));
                std::uint64_t before = (std::uint64_t{1} << at) - 1;
                returns += noneOneOrTwo(crs & before);
                const char* feed = window + at;
                LineSpan line = lineAt(feed);
                std::string_view bytes(from, line.size);
                from = feed + 1;
                returns = 0;
                if (!onLine(line, bytes)) {
                    reader.at = static_cast<std::size_t>(from - base);
                    return true;
                }
                feeds &= feeds - 1;
                crs &= ~before;
            }
            returns += noneOneOrTwo(crs);
        }
#endif
        // The rest, fewer than 64 bytes: where the line started before them, its returns are counted.
        if (from > window) window = from;
        while (const char* feed = findLineFeed(window, end, returns)) {
            LineSpan line = lineAt(feed);
            std::string_view bytes(from, line.size);
            from = window = feed + 1;
            returns = 0;
            if (!onLine(line, bytes)) {
                reader.at = static_cast<std::size_t>(from - base);
                return true;
            }
        }
        reader.at = static_cast<std::size_t>(from - base);
        LineSpan line;
        if (!nextLineAfterRefill(reader, line)) return false;
        if (!onLine(line, blockBytes(reader, line.start, line.size))) return true;
    }
}

// The width of a rank field as a three-wide decimal field prints it.
constexpr std::size_t rankFieldWidth = 3;

// Nearly every ranked line has its rank as a three-wide field prints it: "  5", " 42", "100",
// followed by neither a digit nor a carriage return, which the full rule would pass over. That form
// gives the rule's answer without its loops, which a list of a million lines feels. False otherwise.
inline bool readThreeWideRank(const char* text, std::size_t size, int& rank) {
    if (size < rankFieldWidth) return false;
    bool digits0 = isDigit(text[0]);
    bool digits1 = isDigit(text[1]);
    bool fieldEnds = size == rankFieldWidth || (!isDigit(text[3]) && text[3] != '\r');
    bool threeWide = isDigit(text[2]) && (digits0 ? digits1 : text[0] == ' ' && (digits1 || text[1] == ' ') && fieldEnds);
    if (!threeWide) return false;
    rank = (digits0 ? text[0] - '0' : 0) * 100 + (digits1 ? text[1] - '0' : 0) * 10 + (text[2] - '0');
    return true;
}

// A line that starts with anything but a blank, a tab, a carriage return, a sign or a digit has no
// number at its start: rank 0 whatever its length (a heading, a closing line).
inline bool startsUnranked(char first) {
    return !(first == ' ' || first == '\t' || first == '\r' || first == '+' || first == '-' || isDigit(first));
}

// Where a run of plain lines stopped.
enum class PlainStop {
    blockEnded, // after the unranked line that closes the block
    tied,       // before a line ranked as the one before it, which the tie search must see
    notPlain,   // somewhere in the next 64 bytes a line does not end in CR LF alone
    bufferEnded // fewer than 64 bytes of the buffer are left
};

// The block's lines that go out as they came in: whole lines ending in CR LF with no other carriage
// return, taken 64 bytes at a time from the buffer. A window is plain when its line feeds are
// exactly the bytes after its carriage returns; then each line costs its rank and nothing else:
// no line is kept, only the rank of the one before. `lines` and `previousRank` carry on those of the
// block seen so far; reader.at ends up at the start of the first line not taken.
//
// With `followingEnds`, the blocks after a block that ends here are taken too, as long as each of
// them ends here as plain as the first and the run stays within `runLimit` bytes of `runStart`: a list
// of one-line blocks then costs a call for each run, not for each block. Each of their ends but the
// last is added to followingEnds, counted from runStart; a block that does not end so is left to the
// next call, reader.at at its start.
inline PlainStop scanPlainLines(TextReader& reader, std::size_t& lines, int& previousRank, bool stopAtTie,
                         std::vector<std::uint32_t>* followingEnds = nullptr, std::size_t runStart = 0) {
    constexpr std::size_t runLimit = 64 * 1024;
    PlainStop stop = PlainStop::bufferEnded;
#if defined(__SSE2__)
    const char* base = reader.buffer;
    const char* end = base + reader.end;
    const char* from = base + reader.at; // the start of the next line, just after a line feed
    const char* lastEnd = nullptr;       // after the last block ended in this call
    std::size_t runLines = 0;            // the lines up to there
    std::uint64_t carry = 0;             // the window before ended in a carriage return
    auto stopped = [&](PlainStop why) {
        if (lastEnd == nullptr) {
            reader.at = static_cast<std::size_t>(from - base);
            return why;
        }
        // The run ends after its last whole block; the block begun after it comes next time.
        followingEnds->pop_back();
        lines = runLines;
        reader.at = static_cast<std::size_t>(lastEnd - base);
        return PlainStop::blockEnded;
    };
    for (const char* window = from; end - window >= 64; window += 64) {
        WindowMarks marks = marksOf(window);
        if ((marks.returns << 1 | carry) != marks.feeds) return stopped(PlainStop::notPlain);
        carry = marks.returns >> 63;
        for (std::uint64_t feeds = marks.feeds; feeds != 0; feeds &= feeds - 1) {
            const char* feed = window + __builtin_ctzll(feeds);
            auto size = static_cast<std::size_t>(feed - from) - 1; // without its carriage return
            int rank;
            if (!readThreeWideRank(from, size, rank)) rank = startsUnranked(*from) ? 0 : readRankField({from, size});
            if (stopAtTie && lines > 0 && rank == previousRank) return stopped(PlainStop::tied);
            previousRank = rank;
            ++lines;
            from = feed + 1;
            if (rank <= 0) {
                auto runSize = static_cast<std::size_t>(from - base) - runStart;
                if (followingEnds == nullptr || runSize > runLimit) {
                    if (lastEnd != nullptr && runSize > runLimit) return stopped(PlainStop::bufferEnded);
                    reader.at = static_cast<std::size_t>(from - base);
                    return PlainStop::blockEnded;
                }
                followingEnds->push_back(static_cast<std::uint32_t>(runSize));
                lastEnd = from;
                runLines += lines;
                lines = 0;
                previousRank = 0;
            }
        }
    }
    return stopped(stop);
#else
    static_cast<void>(reader);
    static_cast<void>(lines);
    static_cast<void>(previousRank);
    static_cast<void>(stopAtTie);
    static_cast<void>(followingEnds);
    static_cast<void>(runStart);
    return stop;
#endif
}


} // namespace ties
