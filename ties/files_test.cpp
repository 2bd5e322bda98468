#include "ties/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ties/testfolder.h"

using namespace ties;

namespace {

class FilesTest : public ::testing::Test {
protected:
    tiestest::TempFolder folder;
    std::string previousFolder;

    void SetUp() override {
        char here[4096];
        previousFolder = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previousFolder.c_str()), 0); }

    std::vector<std::string> linesOf(const std::string& bytes) {
        folder.write("result.txt", bytes);
        TextReader reader;
        EXPECT_TRUE(openForReading(reader, resultFileName));
        std::vector<std::string> lines;
        std::string line;
        LineSpan span;
        for (;;) {
            startBlock(reader);
            if (!nextLine(reader, span)) break;
            copyLineText(reader, span, line);
            lines.push_back(line);
        }
        closeReader(reader);
        return lines;
    }
};

struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(FilesTest, LinesFollowTheTextFileConvention) {
    const LinesCase cases[] = {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF only", "a\nb\n", {"a", "b"}},
        {"no line end at all", "abc", {"abc"}},
        {"last line without its end", "a\r\nb", {"a", "b"}},
        {"carriage returns anywhere are dropped", "a\rb\r\r\nc\r", {"ab", "c"}},
        {"blank lines", "\r\n\r\n", {"", ""}},
        {"character 26 ends the file", std::string("a\r\nb\x1a" "c\r\nd\r\n"), {"a", "b"}},
        {"character 26 first", std::string("\x1a" "a\r\n"), {}},
        {"NUL bytes are data", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const LinesCase& example : cases) EXPECT_EQ(linesOf(example.bytes), example.lines) << example.name;
}

TEST_F(FilesTest, LinesAcrossReadChunks) {
    std::string first(200000, 'x');
    std::string second(300000, 'y');
    std::string bytes = first + "\r\n" + second + "\r\n" + std::string(10, 'z') + "\x1a" + "after";
    std::vector<std::string> expected = {first, second, std::string(10, 'z')};
    EXPECT_EQ(linesOf(bytes), expected);
}

TEST_F(FilesTest, ABlockStaysInTheBufferWhateverItsSize) {
    std::vector<std::string> lines;
    std::string bytes;
    for (int at = 0; at < 20000; ++at) {
        lines.push_back("line " + std::to_string(at) + std::string(static_cast<std::size_t>(at % 97), '.'));
        bytes += lines.back() + (at % 3 == 0 ? "\n" : "\r\n");
    }
    folder.write("result.txt", bytes);
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    startBlock(reader);
    std::vector<LineSpan> spans;
    LineSpan span;
    while (nextLine(reader, span)) spans.push_back(span);
    ASSERT_EQ(spans.size(), lines.size());
    std::string text;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        copyLineText(reader, spans[at], text);
        EXPECT_EQ(text, lines[at]);
        EXPECT_EQ(spans[at].endsInCrLf, at % 3 != 0) << at;
    }
    EXPECT_EQ(blockBytes(reader, 0, bytes.size()), bytes);
}

TEST_F(FilesTest, LinesEndingInCrLfAndOtherReturnsAreMarked) {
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
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, true, true, false}));
    EXPECT_EQ(others, (std::vector<bool>{false, false, false, true, true, true}));
}

TEST_F(FilesTest, CarriageReturnsAreFoundWhereverTheyStand) {
    // Lines long enough to be searched in steps, with returns before, in and after each step.
    std::vector<std::string> lines;
    for (std::size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u})
        for (std::size_t at = 0; at < size; ++at) {
            std::string line(size, 'x');
            line[at] = '\r';
            lines.push_back(line);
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
        EXPECT_EQ(blockBytes(reader, span.start, span.size), line + "\r");
    }
    EXPECT_FALSE(nextLine(reader, span));
}

TEST_F(FilesTest, EveryLineIsSeenWhateverItsLengthAndPlace) {
    // Lengths around the steps of the search, with and without carriage returns inside and at the
    // end, in a file larger than the buffer so that lines also run across its refills.
    std::vector<std::string> lines;
    std::string bytes;
    for (int round = 0; lines.size() < 30000; ++round)
        for (std::size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 62u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
            std::string line(size, static_cast<char>('a' + round % 26));
            if (size > 3 && round % 3 == 1) line[size / 2] = '\r';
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
}

TEST_F(FilesTest, CharactersSkipCarriageReturns) {
    folder.write("RULES.TIE", "\r#\r1\r\n");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, rulesFileName));
    EXPECT_EQ(peekChar(reader), '#');
    EXPECT_EQ(getChar(reader), '#');
    EXPECT_EQ(getChar(reader), '1');
    EXPECT_EQ(getChar(reader), '\n');
    EXPECT_EQ(getChar(reader), -1);
    EXPECT_EQ(peekChar(reader), -1);
}

TEST_F(FilesTest, NamesMatchWhateverTheirCase) {
    folder.write("Result.Txt", "list\r\n");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    LineSpan span;
    startBlock(reader);
    ASSERT_TRUE(nextLine(reader, span));
    EXPECT_EQ(blockBytes(reader, span.start, span.size), "list\r");
    closeReader(reader);

    folder.write("Result.Fin", "old");
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "new");
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("Result.Fin"), "new");
    EXPECT_FALSE(folder.exists("RESULT.FIN"));
}

TEST_F(FilesTest, ANewFileGetsTheCapitalName) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, rulesFileName, newRulesFileName));
    writeBytes(writer, "x");
    writeLineEnd(writer);
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"RULES.TIE"});
    EXPECT_EQ(folder.read("RULES.TIE"), "x\r\n");
}

TEST_F(FilesTest, DeletingRemovesEveryCaseOfTheNameAndNothingElse) {
    folder.write("result.old", "1");
    folder.write("RESULT.OLD", "2");
    folder.write("result.older", "3");
    folder.write("RESULT.TXT", "4");
    deleteFile(oldFileName);
    deleteFile(finishedFileName); // missing: no error
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"RESULT.TXT", "result.older"}));
}

TEST_F(FilesTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkdir(folder.at("rules.tie").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(folder.at("result.txt").c_str(), 0644), 0);
    TextReader reader;
    EXPECT_FALSE(openForReading(reader, rulesFileName));
    EXPECT_FALSE(openForReading(reader, resultFileName)); // and does not wait for a writer
}

TEST_F(FilesTest, AFolderOrAPipeWithoutReaderCannotBeCreatedOver) {
    ASSERT_EQ(::mkdir(folder.at("RESULT.FIN").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(folder.at("rules.tie").c_str(), 0644), 0);
    TextWriter writer;
    EXPECT_FALSE(createForWriting(writer, finishedFileName, newFinishedFileName));
    EXPECT_FALSE(createForWriting(writer, rulesFileName, newRulesFileName));
}

TEST_F(FilesTest, WriteFailuresAreReportedByFlushAndClose) {
    ASSERT_EQ(::symlink("/dev/full", folder.at("RULES.TIE").c_str()), 0);
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, rulesFileName, newRulesFileName));
    writeBytes(writer, "Parameters: ");
    EXPECT_FALSE(flushWriter(writer));
    writeBytes(writer, "more");
    EXPECT_FALSE(flushWriter(writer)); // stays failed
    EXPECT_FALSE(closeWriter(writer));

    TextWriter unflushed;
    ASSERT_TRUE(createForWriting(unflushed, rulesFileName, newRulesFileName));
    writeBytes(unflushed, "x");
    EXPECT_FALSE(closeWriter(unflushed));
}

TEST_F(FilesTest, FlushIfFullHoldsSmallTextBack) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "small");
    ASSERT_TRUE(flushIfFull(writer));
    EXPECT_EQ(folder.read("RESULT.FIN"), "");
    writeBytes(writer, std::string(200000, 'x'));
    ASSERT_TRUE(flushIfFull(writer));
    EXPECT_EQ(folder.read("RESULT.FIN").size(), 200005u);
    ASSERT_TRUE(closeWriter(writer));
}

} // namespace
