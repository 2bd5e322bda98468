// Test seam of the line scan (linescan.h): one line at a time, which the program never takes; it
// runs forEachLine over a block.
#pragma once
#include "ties/files.h"
#include "ties/linescan.h"

namespace ties {

// The next line of the block. False when the file ends before any character of a line; a last line
// without a line end is a line like any other.
inline bool nextLine(TextReader& reader, LineSpan& line) {
    const char* from = reader.buffer + reader.at;
    std::size_t returns = 0;
    const char* feed = findLineFeed(from, reader.buffer + reader.end, returns);
    if (feed == nullptr) return nextLineAfterRefill(reader, line);
    line.start = reader.at - reader.keep;
    line.size = static_cast<std::size_t>(feed - from);
    line.endsInCrLf = line.size > 0 && feed[-1] == '\r';
    line.otherReturns = returns > (line.endsInCrLf ? 1u : 0u);
    reader.at += line.size + 1;
    return true;
}

} // namespace ties
