/*
 * Checks that lines are cut at each line feed and that their carriage returns are classed
 * correctly. Each test writes result.txt, opens it, starts a block, compares the spans with what
 * was written and closes the reader. The first two step through nextLine, and so through
 * findLineFeed; the last drives forEachLine, whose 64-byte windows carry marks from one line to
 * the next.
 */
#include "ties/linescan.h"
#include "ties/linescan_testing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ties/testkit.h"

using namespace ties;

namespace {

// The search on files of a temporary folder made the current one for the test.
class LineScan : public testkit::InTempFolder {};

TEST_F(LineScan, LinesEndingInCrLfAndOtherReturnsAreMarked) {
    folder.write("result.txt", "a\r\nb\n\r\n\rc\r\nd\r\r\ne\r");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    startBlock(reader);
    std::vector<bool> marks;
    std::vector<bool> others;
    LineSpan span;
    while (nextLine(reader, span)) {
        marks.push_back(span.endsInCrLf);
        others.push_back(span.otherReturns);
    }
    // The final "e\r" has no line feed, so its return does not count as a CR LF ending but as
    // another return.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, true, true, false}));
    EXPECT_EQ(others, (std::vector<bool>{false, false, false, true, true, true}));
    closeReader(reader);
}


TEST_F(LineScan, CarriageReturnsAreFoundWhereverTheyStand) {
    // Lines long enough to be searched in steps, with returns before, in and after each step.
    std::vector<std::string> lines;
    for (std::size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u})
        for (std::size_t at = 0; at < size; ++at) {
            std::string line(size, 'x');
            line[at] = '\r';
            lines.push_back(line);
            // A clean line after each marked one shows whether a count of returns leaks into the
            // next line.
            lines.push_back(std::string(size, 'y'));
        }
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    folder.write("result.txt", bytes);
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    startBlock(reader);
    LineSpan span;
    for (const std::string& line : lines) {
        ASSERT_TRUE(nextLine(reader, span));
        EXPECT_TRUE(span.endsInCrLf);
        EXPECT_EQ(span.otherReturns, line.find('\r') != std::string::npos) << line.size();
        // The span's size takes in the return before the line feed, but not the line feed.
        EXPECT_EQ(blockBytes(reader, span.start, span.size), line + "\r");
    }
    EXPECT_FALSE(nextLine(reader, span));
    closeReader(reader);
}


TEST_F(LineScan, EveryLineIsSeenWhateverItsLengthAndPlace) {
    // Lengths around the steps of the search, with and without carriage returns inside and at the
    // end, in a file larger than the buffer so that lines also run across its refills.
    std::vector<std::string> lines;
    std::string bytes;
    // The limit is tested only between rounds, so each round adds all 14 sizes and the list ends
    // at 30002 lines.
    for (int round = 0; lines.size() < 30000; ++round)
        for (std::size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 62u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
            std::string line(size, static_cast<char>('a' + round % 26));
            if (size > 3 && round % 3 == 1) line[size / 2] = '\r';
            // The periods 3, 5 and 4 share no factor, so 60 rounds cover every mix of inner
            // return, leading return and line end.
            if (size > 3 && round % 5 == 2) line[0] = '\r';
            lines.push_back(line);
            bytes += line + (round % 4 == 3 ? "\n" : "\r\n");
        }
    folder.write("result.txt", bytes);
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    startBlock(reader);
    std::size_t seen = 0;
    bool stopped = forEachLine(reader, [&](const LineSpan& line, std::string_view text) {
        // Stopping here keeps the index in range; forEachLine then returns true and the check on
        // stopped fails.
        if (seen >= lines.size()) return false;
        const std::string& expected = lines[seen];
        bool crlf = (seen / 14) % 4 != 3;
        EXPECT_EQ(text, expected + (crlf ? "\r" : "")) << seen;
        EXPECT_EQ(blockBytes(reader, line.start, line.size), text) << seen;
        EXPECT_EQ(line.endsInCrLf, crlf || (!expected.empty() && expected.back() == '\r')) << seen;
        EXPECT_EQ(line.otherReturns, expected.find('\r') != std::string::npos) << seen;
        ++seen;
        return true;
    });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(seen, lines.size());
    closeReader(reader);
}


} // namespace
