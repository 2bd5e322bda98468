#include "ties/results.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ties/rules.h"
#include "ties/testkit.h"

using namespace ties;

namespace {

struct RankCase {
    const char* line;
    int rank;
};

const RankCase rankCases[] = {
    {"  7 Miller", 7},
    {" 12 Baker", 12},
    {"123 Smith", 123},
    {"    5 four blanks before the number", 5},
    {"\t\t9 tabs", 9},
    {" \t 3 blanks and tabs", 3},
    {"1234 four digits", 123},
    {"-3 minus", -3},
    {" -3 minus after a blank", -3},
    {"+5 plus", 5},
    {"-12x", -12},
    {"-123", -12}, // the sign is one of the three characters
    {"- 4", 0},
    {"Results of the final", 0},
    {"", 0},
    {" 7", 0},  // two characters
    {"7", 0},
    {"   ", 0},
    {"     ", 0},
    {"7x9", 7},
    {"  0 zero", 0},
    {"007", 7},
    // Carriage returns count for nothing: reading drops them.
    {"12\r", 0},
    {" \r 5 x", 5},
    {"\r\r\r", 0},
    {"1\r2\r3", 123},
    {"\r-\r4x", -4},
    {"\r  5", 5},
    {"  5\r7", 57},
    {" 42\r7 x", 427},
    // The usual three-wide form and its neighbours: a further digit still belongs to the field.
    {"  5", 5},
    {"  57", 57},
    {" 429 x", 429},
    {" 1 2", 1},
    {"12 x", 12},
    {" 0 x", 0},
};

TEST(RankField, ReadsTheNumberAtTheStartOfTheLine) {
    for (const RankCase& example : rankCases)
        EXPECT_EQ(readRankField(example.line), example.rank) << '"' << example.line << '"';
}

// A carriage return in front counts for nothing by the rule, and no line that starts with one is in
// the usual three-wide form: so every short line reads as it does behind one, whichever way it is read.
TEST(RankField, EveryShortLineReadsAsItDoesBehindACarriageReturn) {
    const std::string alphabet = " \t\r+-07x";
    std::vector<std::string> lines = {""};
    for (std::size_t start = 0, length = 1; length <= 5; ++length) {
        std::size_t end = lines.size();
        for (std::size_t at = start; at < end; ++at)
            for (char character : alphabet) lines.push_back(lines[at] + character);
        start = end;
    }
    for (const std::string& line : lines)
        ASSERT_EQ(readRankField(line), readRankField("\r" + line)) << testing::PrintToString(line);
}

struct AnnotationCase {
    const char* text;
    int score;
    const char* written;
};

const AnnotationCase annotationCases[] = {
    {"Time ___", 7, "Time   7"},
    {"Time ___", 23, "Time  23"},
    {"Time ___", 1234, "Time 234"},
    {"Time ___", -5, "Time  -5"},
    {"Time ___", 0, "Time   0"},
    {"no digit marks", 42, "no digit marks"},
    {"__:__ min", 1234, "12:34 min"},
    {"_ points", 987, "7 points"},
    {"____________ end", 42, "          42 end"}, // past the ten field characters: blanks
    {"____________", -32768, "      -32768"},
    {"_a_b_", 321, "3a2b1"},
    {"", 5, ""},
};

TEST(Annotation, FillsDigitMarksFromTheRight) {
    for (const AnnotationCase& example : annotationCases)
        EXPECT_EQ(annotation(example.text, example.score), example.written)
            << '"' << example.text << "\" " << example.score;
}

struct SetRankCase {
    const char* line;
    int rank;
    const char* rewritten;
};

const SetRankCase setRankCases[] = {
    {"  4 Jones", 5, "  5 Jones"},
    {"  4 Jones", 12, " 12 Jones"},
    {"  4 Jones", 123, "123 Jones"},
    {"999 Jones", 1000, "1000 Jones"}, // a four-digit rank is written whole, one column wider
    {"999 Jones", 12345, "12345 Jones"},
    {"    4 Jones", 6, "  6 4 Jones"}, // the old number stays visible behind the field
    {"4 Jones", 5, "  5ones"},
};

TEST(SetRank, OverwritesTheFirstThreeCharacters) {
    for (const SetRankCase& example : setRankCases) {
        EntryTable table;
        addEntry(table, example.line);
        Entry& entry = table.slots[0];
        setRank(entry, 4);
        setRank(entry, example.rank);
        EXPECT_EQ(lineText(table, entry), example.rewritten) << example.line << " -> " << example.rank;
        EXPECT_EQ(readText(table, entry), example.line);
        EXPECT_EQ(entry.rank, example.rank);
    }
}

// readBlock and writeBlock on files of a temporary folder made the current one for the test.
class BlockFiles : public testkit::InTempFolder {
protected:
    // The bytes of the file a block passed through unchanged stands for.
    static std::string passedThrough(const std::string& file, const EntryTable& table) {
        return file.substr(static_cast<std::size_t>(table.passThrough.offset), static_cast<std::size_t>(table.passThrough.size));
    }

    // Every block of a file as its line texts.
    std::vector<std::vector<std::string>> blocksOf(const std::string& bytes, bool& endMetLast) {
        folder.write("RESULT.TXT", bytes);
        TextReader reader;
        EXPECT_TRUE(openForReading(reader, resultFileName));
        EntryTable table;
        std::vector<std::vector<std::string>> blocks;
        bool ended = false;
        while (!ended) {
            ended = readBlock(reader, table);
            std::vector<std::string> lines;
            // A block passed through unchanged holds lines that all end in CR LF.
            std::string passedBytes = passedThrough(bytes, table);
            std::string_view passed = passedBytes;
            for (std::size_t feed; (feed = passed.find("\r\n")) != std::string_view::npos; passed.remove_prefix(feed + 2))
                lines.emplace_back(passed.substr(0, feed));
            for (const Entry& entry : entriesOf(table)) lines.push_back(lineText(table, entry));
            blocks.push_back(lines);
        }
        endMetLast = ended;
        closeReader(reader);
        return blocks;
    }
};

TEST_F(BlockFiles, RankedLinesRunUntilAnUnrankedLineClosesThem) {
    bool ended = false;
    auto blocks = blocksOf("Heading\r\n  1 a\r\n  2 b\r\n\r\n\r\n  1 c\r\n -1 d\r\n  1 e\r\n  1 f", ended);
    std::vector<std::vector<std::string>> expected = {
        {"Heading"}, {"  1 a", "  2 b", ""}, {""}, {"  1 c", " -1 d"}, {"  1 e", "  1 f"}};
    EXPECT_EQ(blocks, expected);
}

TEST_F(BlockFiles, AClosingLastLineLeavesAnEmptyLastBlock) {
    bool ended = false;
    auto blocks = blocksOf("  1 a\nend\n", ended);
    std::vector<std::vector<std::string>> expected = {{"  1 a", "end"}, {}};
    EXPECT_EQ(blocks, expected);
}

struct PassCase {
    const char* name;
    std::string bytes;
    int criteria;
    bool passedThrough;
};

TEST_F(BlockFiles, BlocksWithoutTiesWhoseLinesEndInCrLfPassThroughAsRead) {
    const PassCase cases[] = {
        {"no tie", "  1 a\r\n  2 b\r\nend\r\n", 1, true},
        {"a tie", "  1 a\r\n  1 b\r\nend\r\n", 1, false},
        {"a tie but no criteria", "  1 a\r\n  1 b\r\nend\r\n", 0, true},
        {"a line feed alone", "  1 a\n  2 b\r\nend\r\n", 1, false},
        {"a carriage return inside", "  1 a\r\n  2\r b\r\nend\r\n", 1, false},
        {"no line end at the end", "  1 a\r\n  2 b", 1, false},
        {"a blank line", "\r\n", 1, true},
    };
    for (const PassCase& example : cases) {
        folder.write("RESULT.TXT", example.bytes);
        criterionCount = example.criteria;
        TextReader reader;
        ASSERT_TRUE(openForReading(reader, resultFileName));
        EntryTable table;
        readBlock(reader, table);
        EXPECT_EQ(table.passThrough.size != 0, example.passedThrough) << example.name;
        EXPECT_EQ(table.count == 0, example.passedThrough) << example.name;
        if (example.passedThrough) {
            EXPECT_EQ(passedThrough(example.bytes, table), example.bytes) << example.name;
        }
        for (const Entry& entry : entriesOf(table))
            EXPECT_EQ(lineText(table, entry).find('\r'), std::string::npos) << example.name;
        closeReader(reader);
    }
}

// The ranks found while a block is read, for every form of the field, are those of the rule.
TEST_F(BlockFiles, RanksReadInPlaceFollowTheRule) {
    const char* forms[] = {"  5 a", " 42 a", "100 a", "1000a", "  12a", " 123a", "   5 a", " 4 2 ", " 05 a", "  0 a",
                           "\t 7 a", "+5 a", "-3 a", "  5", " 42", "  5x", "x  5", " +7 a", " - 4", "\xff" "12 ", "0005"};
    std::string bytes;
    // Each line twice, so that the block has a tie and its entries are made.
    for (const char* form : forms) bytes += std::string("  9 tie\r\n  9 tie\r\n") + form + "\r\n";
    folder.write("RESULT.TXT", bytes);
    criterionCount = 1;
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    EntryTable table;
    bool ended = false;
    std::size_t checked = 0;
    while (!ended) {
        ended = readBlock(reader, table);
        for (const Entry& entry : entriesOf(table)) {
            EXPECT_EQ(entry.rank, readRankField(readText(table, entry))) << '"' << readText(table, entry) << '"';
            ++checked;
        }
    }
    EXPECT_GE(checked, std::size(forms));
    closeReader(reader);
}

TEST_F(BlockFiles, LongLinesAreKeptWhole) {
    std::string longLine = "  1 " + std::string(100000, 'x') + "END";
    bool ended = false;
    auto blocks = blocksOf(longLine + "\r\n  2 b\r\n", ended);
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks[0].size(), 2u);
    EXPECT_EQ(blocks[0][0], longLine);
}

TEST_F(BlockFiles, WrittenBlocksCarryAnnotationsOnlyForDecidedEntries) {
    criteria[1] = {'h', "Jump ___ cm"};
    criteria[2] = {'l', "no marks"};
    criterionCount = 2;
    EntryTable table;
    for (const char* line : {"  1 a", "  2 b", "  3 c", ""}) addEntry(table, line);
    table.slots[0].decidedBy = 1;
    table.slots[0].score = 42;
    table.slots[2].decidedBy = 2;
    table.slots[2].score = 7;
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBlock(writer, table);
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("RESULT.FIN"), "  1 a Jump  42 cm\r\n  2 b\r\n  3 c no marks\r\n\r\n");
}

} // namespace

namespace {

// A list whose blocks go out both ways side by side: copied file to file as they were read, and
// rewritten from the entries (line feeds alone, a tie) — short ones, and ones longer than a read.
std::string mixedList(std::string& expected) {
    std::string list;
    auto add = [&](const std::string& bytes, const std::string& written) {
        list += bytes;
        expected += written;
    };
    std::string longCopied;
    for (int n = 0; longCopied.size() < 2500000; ++n) longCopied += (n % 2 ? " 12 copied along\r\n" : " 11 copied along\r\n");
    longCopied += "end of a long block\r\n";
    std::string longRewritten;
    for (int n = 0; longRewritten.size() < 1500000; ++n) longRewritten += (n % 2 ? "  4 kept\r\n" : "  3 kept\r\n");
    add("Heading\r\n", "Heading\r\n");
    add("  1 Ann\r\n  2 Bob\r\n\r\n", "  1 Ann\r\n  2 Bob\r\n\r\n");
    add("  1 Cid\n  2 Dan\n\n", "  1 Cid\r\n  2 Dan\r\n\r\n");
    add(longCopied, longCopied);
    add("  1 Eve\r\n  1 Fay\r\n\r\n", "  1 Eve\r\n  1 Fay\r\n\r\n");
    // Known only at its end to need its entries: its start was let go while it was scanned.
    add(longRewritten + "  5 last line\nend\r\n", longRewritten + "  5 last line\r\nend\r\n");
    add("  1 Gus\r\n  2 Hal\r\n", "  1 Gus\r\n  2 Hal\r\n");
    return list;
}

struct CopyWay {
    const char* name;
    bool copyAhead;     // long blocks go out while they are read, taken back when they need entries
    bool markWhole;     // each block marked whole, as the run does
    bool pipeTarget;    // RESULT.FIN a pipe: written on the program's own thread
};

void PrintTo(const CopyWay& way, std::ostream* out) { *out << way.name; }

class CopiedAndRewritten : public testkit::InTempFolder, public ::testing::WithParamInterface<CopyWay> {};

TEST_P(CopiedAndRewritten, BlocksReachTheFinishedListByteForByte) {
    const CopyWay& way = GetParam();
    criterionCount = 1;
    std::string expected;
    folder.write("RESULT.TXT", mixedList(expected));
    std::string arrived;
    std::thread drain;
    if (way.pipeTarget) {
        ASSERT_EQ(::mkfifo(folder.at("RESULT.FIN").c_str(), 0644), 0);
        drain = std::thread([&] {
            int from = ::open(folder.at("RESULT.FIN").c_str(), O_RDONLY | O_CLOEXEC);
            char piece[65536];
            ssize_t got;
            while (from >= 0 && (got = ::read(from, piece, sizeof piece)) > 0) arrived.append(piece, static_cast<std::size_t>(got));
            if (from >= 0) ::close(from);
        });
    }
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    TextWriter writer;
    // A pipe opens for writing once its reader is there.
    while (!createForWriting(writer, finishedFileName, newFinishedFileName)) ASSERT_TRUE(way.pipeTarget);
    if (way.copyAhead) reader.copyAhead = &writer;
    EntryTable table;
    bool ended = false;
    bool copiedAny = false;
    bool rewroteAny = false;
    while (!ended) {
        ended = readBlock(reader, table);
        copiedAny = copiedAny || table.passThrough.size > 0;
        rewroteAny = rewroteAny || table.count > 0;
        writeBlock(writer, table);
        if (way.markWhole) markWhole(writer);
        ASSERT_TRUE(flushIfFull(writer));
    }
    EXPECT_TRUE(copiedAny && rewroteAny);
    EXPECT_TRUE(closeWriter(writer));
    EXPECT_FALSE(readFailed(reader));
    closeReader(reader);
    if (drain.joinable()) drain.join();
    const std::string finished = way.pipeTarget ? arrived : folder.read("RESULT.FIN");
    ASSERT_EQ(finished.size(), expected.size());
    EXPECT_TRUE(finished == expected);
}

const CopyWay copyWays[] = {
    {"atBlockEnds", false, true, false},
    {"aheadOfBlockEnds", true, true, false},
    {"unmarked", false, false, false},
    {"aheadUnmarked", true, false, false},
    {"pipeAtBlockEnds", false, true, true},
    {"pipeAhead", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, CopiedAndRewritten, ::testing::ValuesIn(copyWays),
                         [](const ::testing::TestParamInfo<CopyWay>& way) { return std::string(way.param.name); });

using ListNotAsOpened = testkit::InTempFolder;

// Cut short after it was opened: the block being read is no block, and the reader says why.
TEST_F(ListNotAsOpened, AListCutShortEndsWithoutThePartOfABlockStillThere) {
    criterionCount = 1;
    std::string list = "  1 Ann\r\n  2 Bob\r\n\r\n";
    for (int n = 0; list.size() < 3000000; ++n) list += "  1 Cid\r\n  2 Dan\r\n";
    folder.write("RESULT.TXT", list);
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    EntryTable table;
    ASSERT_FALSE(readBlock(reader, table));
    EXPECT_EQ(table.passThrough.size, 20u);
    ASSERT_EQ(::truncate("RESULT.TXT", 2000017), 0);
    EXPECT_TRUE(readBlock(reader, table));
    EXPECT_TRUE(readFailed(reader));
    EXPECT_TRUE(reader.changed);
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.passThrough.size, 0u);
    closeReader(reader);
}

TEST_F(ListNotAsOpened, AFailedReadIsTheReadersErrorNotTheEndOfTheList) {
    folder.write("RESULT.TXT", "  1 Ann\r\n  2 Bob\r\n\r\n  1 Cid\r\n");
    folder.write("other", "");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    // The file's descriptor now one that cannot be read.
    int writeOnly = ::open("other", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(::dup2(writeOnly, reader.fd), 0);
    ::close(writeOnly);
    EntryTable table;
    EXPECT_TRUE(readBlock(reader, table));
    EXPECT_EQ(reader.readError, EBADF);
    EXPECT_FALSE(reader.changed);
    EXPECT_EQ(table.count + table.passThrough.size, 0u);
    closeReader(reader);
}

} // namespace

namespace {

// Plain ranked lines of sixteen bytes each, four to 64 bytes, their ranks 1 and 2 in turn: no tie.
std::string plainLines(std::size_t count) {
    std::string lines;
    for (std::size_t n = 0; n < count; ++n) lines += n % 2 == 0 ? "  1 abcdefghij\r\n" : "  2 abcdefghij\r\n";
    return lines;
}

// What one block turned out to be: its lines, and whether it went out as it was read.
struct BlockShape {
    std::size_t lines = 0;
    bool passedThrough = false;
    bool operator==(const BlockShape&) const = default;
};

void PrintTo(const BlockShape& shape, std::ostream* out) {
    *out << "{" << shape.lines << (shape.passedThrough ? ", passed through}" : ", rewritten}");
}

// A list whose lines that only go out as they came in are taken 64 bytes at a time: where in those
// 64 bytes the line that stops them stands, and what it is.
struct PlainCase {
    const char* name;
    std::string bytes;
    int criteria;
    std::vector<BlockShape> blocks;
};

void PrintTo(const PlainCase& example, std::ostream* out) { *out << example.name; }

const std::string longPlain = plainLines(70000); // more than one read of the list

const PlainCase plainCases[] = {
    {"allPlainAcrossManyWindows", plainLines(40) + "end\r\n", 1, {{41, true}, {0, false}}},
    {"returnInsideALaterWindow", plainLines(20) + "  3 a\rb\r\nend\r\n", 1, {{22, false}, {0, false}}},
    {"lineFeedAloneInALaterWindow", plainLines(20) + "  3 ab\n" + plainLines(8) + "end\r\n", 1, {{30, false}, {0, false}}},
    // The first line comes with the list's first read; the windows start at the second, so after four
    // lines of sixteen bytes the fifth line's bytes 15 and 16 are the last of one window and the first
    // of the next. The window's last byte a carriage return whose line feed does not follow:
    {"returnEndingAWindowWithoutItsLineFeed", plainLines(4) + "  5 abcdefghijk\rX\r\n" + plainLines(8) + "end\r\n", 1,
     {{14, false}, {0, false}}},
    {"returnInsideAWindowWithoutItsLineFeed", plainLines(3) + "  5 abcdefghijk\rX\r\n" + plainLines(8) + "end\r\n", 1,
     {{13, false}, {0, false}}},
    {"lineEndAcrossTwoWindows", plainLines(4) + "  5 abcdefghijk\r\n" + plainLines(10) + "end\r\n", 1, {{16, true}, {0, false}}},
    {"lineEndInsideAWindow", plainLines(3) + "  5 abcdefghijk\r\n" + plainLines(10) + "end\r\n", 1, {{15, true}, {0, false}}},
    {"lineFeedFirstInAWindow", plainLines(4) + "  5 abcdefghijkl\n" + plainLines(8) + "end\r\n", 1, {{14, false}, {0, false}}},
    {"lineFeedAloneInsideAWindow", plainLines(3) + "  5 abcdefghijkl\n" + plainLines(8) + "end\r\n", 1, {{13, false}, {0, false}}},
    {"emptyLineClosesTheBlockInAWindow", plainLines(5) + "\r\n" + plainLines(12) + "\r\n", 1, {{6, true}, {13, true}, {0, false}}},
    {"unrankedLineClosesTheBlockInAWindow", plainLines(5) + "Heading\r\n" + plainLines(9), 1, {{6, true}, {9, true}}},
    {"negativeRankClosesTheBlock", plainLines(6) + " -1 x\r\n" + plainLines(7) + "end\r\n", 1, {{7, true}, {8, true}, {0, false}}},
    {"tieDeepInAPlainBlock", plainLines(30) + "  2 again\r\n" + plainLines(8) + "end\r\n", 1, {{40, false}, {0, false}}},
    {"tieWithoutCriteriaGoesOutAsRead", plainLines(30) + "  2 again\r\n" + plainLines(8) + "end\r\n", 0, {{40, true}, {0, false}}},
    // Ranks the three-wide form does not give are read by the rule, and tie all the same.
    {"tabbedRankTiesThePlainOneBefore", plainLines(10) + "\t 2 tabbed\r\n" + plainLines(8) + "end\r\n", 1, {{20, false}, {0, false}}},
    {"fourDigitsReadAsThreeTie", plainLines(8) + "1002 a\r\n100 b\r\n" + plainLines(8) + "end\r\n", 1, {{19, false}, {0, false}}},
    {"fourDigitsAfterThreeNoTie", plainLines(8) + "1002 a\r\n101 b\r\n" + plainLines(8) + "end\r\n", 1, {{19, true}, {0, false}}},
    {"tailShorterThanAWindow", plainLines(3) + "end\r\n", 1, {{4, true}, {0, false}}},
    {"tieAfterTheFirstRead", longPlain + "  2 again\r\nend\r\n", 1, {{70002, false}, {0, false}}},
    {"longPlainBlockAcrossReads", longPlain + plainLines(3) + "end\r\n", 1, {{70004, true}, {0, false}}},
};

class PlainLines : public testkit::InTempFolder, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainLines, BlocksEndAndGoOutAsTheirLinesDecide) {
    const PlainCase& example = GetParam();
    folder.write("RESULT.TXT", example.bytes);
    criterionCount = example.criteria;
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    EntryTable table;
    std::vector<BlockShape> blocks;
    std::string rebuilt; // the blocks' bytes end to end: nothing lost, nothing counted twice
    bool ended = false;
    while (!ended && blocks.size() <= example.blocks.size()) {
        ended = readBlock(reader, table);
        BlockShape shape{table.count, table.passThrough.size > 0};
        if (shape.passedThrough) {
            std::string passed = example.bytes.substr(static_cast<std::size_t>(table.passThrough.offset),
                                                      static_cast<std::size_t>(table.passThrough.size));
            for (std::size_t at = 0; (at = passed.find("\r\n", at)) != std::string::npos; at += 2) ++shape.lines;
            rebuilt += passed;
        }
        for (const Entry& entry : entriesOf(table)) rebuilt += lineText(table, entry) + "\r\n";
        blocks.push_back(shape);
    }
    EXPECT_EQ(blocks, example.blocks);
    // Line by line as read: carriage returns dropped, each line ended by CR LF.
    std::string expected;
    for (char byte : example.bytes) {
        if (byte == '\n') expected += "\r\n";
        else if (byte != '\r') expected += byte;
    }
    EXPECT_TRUE(rebuilt == expected) << rebuilt.size() << " bytes for " << expected.size();
    closeReader(reader);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainLines, ::testing::ValuesIn(plainCases),
                         [](const ::testing::TestParamInfo<PlainCase>& example) { return std::string(example.param.name); });

} // namespace
