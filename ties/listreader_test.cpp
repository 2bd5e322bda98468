/*
 * Drives the list reader against real files in a temporary folder: the text convention, lines that
 * outrun one read, names that match or are refused, and a list altered while it is open. A test
 * writes its bytes through folder, opens them by name, then takes spans with startBlock and
 * nextLine or single characters with peekChar and getChar. Spans are counted from the block's
 * start, so their text has to be taken before the next startBlock moves that start. The end of the
 * data and a failed read stop these loops alike; where the difference matters, a test asks
 * readFailed or listUnchanged afterwards.
 */
#include "ties/listreader.h"
#include "ties/listreader_testing.h"
#include "ties/linescan.h"
#include "ties/linescan_testing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ties/testkit.h"

using namespace ties;

namespace {

// The tests open files by bare name, so they depend on folder being the current directory; a test
// that changes directory has to come back.
class FilesTest : public testkit::InTempFolder {
protected:
    std::vector<std::string> linesOf(const std::string& bytes) {
        folder.write("result.txt", bytes);
        TextReader reader;
        EXPECT_TRUE(openForReading(reader, resultFileName));
        std::vector<std::string> lines;
        std::string line;
        LineSpan span;
        for (;;) {
            // Each line is a block of its own: the bytes before it may leave the buffer at the
            // next read, and the span is used up before the next turn.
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
    // A std::string rather than a C string, because one case holds a NUL that would cut it short.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(FilesTest, LinesFollowTheTextFileConvention) {
    // In "a\rb\r\r\nc\r" the first line spans five bytes, a, CR, b, CR, CR, and copies out as
    // "ab"; the unended "c\r" still counts as a line because it holds more than carriage returns.
    // The literals are split after \x1a since a hex escape would take a following a or c as
    // another digit.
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

// The first read brings 1114112 bytes: the first line with its end, 700002 bytes, and 414110 of
// the second. Keeping those and adding a whole read of 1048576 needs 1462686, so the buffer
// doubles to 2228224 and the second line comes out in one piece.
TEST_F(FilesTest, LinesAcrossWindows) {
    std::string first(700000, 'x');
    std::string second(900000, 'y');
    std::string bytes = first + "\r\n" + second + "\r\n" + std::string(10, 'z') + "\x1a" + "after";
    std::vector<std::string> expected = {first, second, std::string(10, 'z')};
    EXPECT_EQ(linesOf(bytes), expected);
}

// One startBlock covers the whole file, nearly three million bytes, so the buffer has to grow more
// than once without losing its front. The spans outlive that growth because they hold offsets, not
// pointers.
TEST_F(FilesTest, ABlockStaysInTheBufferWhateverItsSize) {
    std::vector<std::string> lines;
    std::string bytes;
    for (int at = 0; at < 50000; ++at) {
        // Lengths that vary with the remainder by 97 keep the lines from falling at regular places
        // in the reads.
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
    // Beyond the single lines, the line ends between them must also stand unchanged in the buffer.
    EXPECT_EQ(blockBytes(reader, 0, bytes.size()), bytes);
    closeReader(reader);
}

#if !defined(__SANITIZE_ADDRESS__)
// The memory this process has for its data now, from the kernel's own count.
std::uint64_t dataBytes() {
    // The file is taken word by word: the number after "VmData:" counts kilobytes, hence the
    // factor 1024. Without that field the result is 0.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmData:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}
#endif

// A block the buffer cannot grow to hold is not the end of the list: read to there, the list would
// be taken as finished without the rest of it.
TEST_F(FilesTest, ABlockThatFindsNoMemoryIsAFailedReadNotTheEnd) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not fail a large allocation by returning null";
#else
    // Lines of one rank ending in a bare line feed: the whole block has to stay in the buffer.
    std::string line = "  1 " + std::string(60, 'x') + "\n";
    std::string bytes;
    bytes.reserve(64 * 1024 * 1024 + line.size());
    while (bytes.size() < 64 * 1024 * 1024) bytes += line;
    folder.write("result.txt", bytes);
    bytes = {};
    // The memory limit is set in a child process, so the test runner itself never runs under it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Growth is limited to 16 MiB above what the child has already. The buffer starts at
        // 1114112 bytes and doubles each time it is full, so its fifth size, 17825792, is past the
        // limit long before the 64 MiB are read.
        const rlimit limit{dataBytes() + 16 * 1024 * 1024, RLIM_INFINITY};
        // The child reports through its exit code, 3 for a limit that could not be set and 4 for a
        // list that did not open. _exit leaves without running the exit handlers and destructors
        // that belong to the parent.
        if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
        TextReader reader;
        if (!openForReading(reader, resultFileName)) ::_exit(4);
        startBlock(reader);
        LineSpan span;
        while (nextLine(reader, span)) {
        }
        ::_exit(readFailed(reader) && reader.readError == ENOMEM ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to compare, so that is told apart first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the block's end taken for the file's";
#endif
}

TEST_F(FilesTest, CharactersSkipCarriageReturns) {
    folder.write("RULES.TIE", "\r#\r1\r\n");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, rulesFileName));
    // Peeking passes over the leading carriage return but leaves '#' unread, so the getChar that
    // follows returns it again.
    EXPECT_EQ(peekChar(reader), '#');
    EXPECT_EQ(getChar(reader), '#');
    EXPECT_EQ(getChar(reader), '1');
    EXPECT_EQ(getChar(reader), '\n');
    EXPECT_EQ(getChar(reader), -1);
    // Once exhausted, the reader goes on answering -1.
    EXPECT_EQ(peekChar(reader), -1);
    closeReader(reader);
}

TEST_F(FilesTest, NamesMatchWhateverTheirCase) {
    folder.write("Result.Txt", "list\r\n");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    LineSpan span;
    startBlock(reader);
    ASSERT_TRUE(nextLine(reader, span));
    // blockBytes gives the raw bytes, so the carriage return is still there; the span stops before
    // the line feed.
    EXPECT_EQ(blockBytes(reader, span.start, span.size), "list\r");
    closeReader(reader);
}

TEST_F(FilesTest, DeletingRemovesEveryCaseOfTheNameAndNothingElse) {
    // These two names must be separate files, which takes a file system that tells upper from
    // lower case.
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
    // A plain blocking open of a pipe waits for a writer, so a reader that did that would hang
    // this test instead of failing it.
    EXPECT_FALSE(openForReading(reader, resultFileName)); // and does not wait for a writer
}

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas given here capture nothing. An ASSERT inside one
    // returns from that lambda alone, and the case still runs on.
    void (*prepare)(const testkit::TempFolder& folder);
    const char* refusal; // "" for a file that is not there
};

TEST_F(FilesTest, AFileThatIsThereButNotReadableSaysWhyAndAMissingOneNothing) {
    const RefusalCase cases[] = {
        {"no file", [](const testkit::TempFolder&) {}, ""},
        {"a link that leads nowhere",
         [](const testkit::TempFolder& at) { ASSERT_EQ(::symlink("gone", at.at("result.txt").c_str()), 0); }, ""},
        {"a link through a file",
         [](const testkit::TempFolder& at) {
             at.write("plain", "x");
             // Looking up a name below a regular file fails with ENOTDIR rather than ENOENT; that
             // too has to count as no such file, with an empty refusal.
             ASSERT_EQ(::symlink("plain/more", at.at("result.txt").c_str()), 0);
         },
         ""},
        {"a folder", [](const testkit::TempFolder& at) { ASSERT_EQ(::mkdir(at.at("Result.Txt").c_str(), 0755), 0); },
         "Is a directory"},
        {"a pipe", [](const testkit::TempFolder& at) { ASSERT_EQ(::mkfifo(at.at("RESULT.TXT").c_str(), 0644), 0); },
         "Not a regular file"},
        {"a link to a device",
         [](const testkit::TempFolder& at) { ASSERT_EQ(::symlink("/dev/null", at.at("result.txt").c_str()), 0); },
         "Not a regular file"},
        {"a link that loops",
         [](const testkit::TempFolder& at) { ASSERT_EQ(::symlink("result.txt", at.at("result.txt").c_str()), 0); },
         "Too many levels of symbolic links"},
    };
    for (const RefusalCase& example : cases) {
        // A folder for each case, so that what one case leaves under the list's name cannot match
        // in the next.
        testkit::TempFolder scratch;
        ASSERT_EQ(::chdir(scratch.path.c_str()), 0);
        example.prepare(scratch);
        TextReader reader;
        // Text already there shows that the call clears it even when no file of that name exists.
        std::string refusal = "before";
        EXPECT_FALSE(openForReading(reader, resultFileName, refusal)) << example.name;
        EXPECT_EQ(refusal, example.refusal) << example.name;
        // Back to the fixture's folder while scratch still exists, before the end of the turn
        // destroys it.
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
}

TEST_F(FilesTest, AReadableSpellingIsTakenBeforeOneThatIsRefused) {
    // Whichever spelling is tried first, the folder must not end the search, and a refusal noted
    // for it must be gone once the file opens.
    ASSERT_EQ(::mkdir(folder.at("RESULT.TXT").c_str(), 0755), 0);
    folder.write("result.txt", "  1 a\r\n");
    TextReader reader;
    std::string refusal;
    ASSERT_TRUE(openForReading(reader, resultFileName, refusal));
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(getChar(reader), ' ');
    closeReader(reader);
}

// How another program changes the list once the reader has begun: each is a change the reader must
// see, at its next read or, when it has read everything already, at the look at the end.
struct ListChange {
    const char* name;
    void (*change)(const testkit::TempFolder& folder, const std::string& list);
};

const ListChange listChanges[] = {
    {"cut short", [](const testkit::TempFolder& at, const std::string& list) {
         ASSERT_EQ(::truncate(at.at("RESULT.TXT").c_str(), static_cast<off_t>(list.size() / 2)), 0);
     }},
    {"lengthened", [](const testkit::TempFolder& at, const std::string& list) { at.write("RESULT.TXT", list + "  1 late\r\n"); }},
    {"rewritten in place at the same size",
     [](const testkit::TempFolder& at, const std::string& list) {
         std::string later = list;
         // The middle byte becomes 'x', or 'y' if it was 'x' already, so the content is sure to
         // differ.
         later[later.size() / 2] = later[later.size() / 2] == 'x' ? 'y' : 'x';
         // Opening for both input and output does not truncate, so file and size stay the same and
         // the change time has to give the rewrite away.
         std::fstream file(at.at("RESULT.TXT"), std::ios::in | std::ios::out | std::ios::binary);
         file << later;
     }},
    {"replaced by another file", [](const testkit::TempFolder& at, const std::string& list) {
         // The same bytes under another name, then moved over the list: content and size agree,
         // but the name now leads to a different file.
         at.write("export", list);
         ASSERT_EQ(::rename(at.at("export").c_str(), at.at("RESULT.TXT").c_str()), 0);
     }},
};

TEST_F(FilesTest, AListChangedInAnyWayIsSeenAtTheNextReadOrAtTheEnd) {
    // The 3000 byte list is wholly in the buffer after the first read, so its change can come to
    // light only at the look at the end; the 3000000 byte list needs further reads, which check
    // the file each time.
    for (std::size_t size : {std::size_t{3000}, std::size_t{3000000}}) {
        std::string list;
        while (list.size() < size) list += "  1 " + std::string(40, static_cast<char>('a' + list.size() % 26)) + "\r\n";
        for (const ListChange& example : listChanges) {
            folder.write("RESULT.TXT", list);
            TextReader reader;
            ASSERT_TRUE(openForReading(reader, resultFileName));
            // Taking one character forces the first read, so the change falls after reading has
            // begun.
            ASSERT_EQ(getChar(reader), ' ');
            example.change(folder, list);
            while (peekChar(reader) >= 0) skipLine(reader);
            EXPECT_FALSE(listUnchanged(reader)) << example.name << ", " << size << " bytes";
            EXPECT_TRUE(reader.changed) << example.name << ", " << size << " bytes";
            closeReader(reader);
        }
        // Left alone, the list is the one read.
        folder.write("RESULT.TXT", list);
        TextReader reader;
        ASSERT_TRUE(openForReading(reader, resultFileName));
        while (peekChar(reader) >= 0) skipLine(reader);
        // The counterpart to the changes above: a check that reported a change every time would
        // fail here.
        EXPECT_TRUE(listUnchanged(reader)) << size << " bytes";
        EXPECT_FALSE(readFailed(reader));
        closeReader(reader);
    }
}

} // namespace
