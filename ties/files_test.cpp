/*
 * Tests the reading and writing of the tool's files against real files in a temporary folder. Most
 * tests put raw bytes or a special file there, open it through one of the shared name constants,
 * and compare what the reader hands out or what arrives on disk. The names carry no folder, so
 * they are looked up in the process's current directory, which the tests depend on. Writer tests
 * follow create, write, mark whole, then flush, cut or close, since a write failure only shows in
 * the result of a flush or close. The last group copies blocks on a second thread, and there the
 * writer is finished before the reader is closed.
 */
#include "ties/files.h"
#include "ties/files_testing.h"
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

#include "platform/filecopy.h"
#include "ties/testkit.h"

using namespace ties;

namespace {

class FilesTest : public testkit::InTempFolder {
protected:
    // Starts a new block before each line, so no earlier line has to stay in the buffer; a span is
    // therefore turned into text before the next startBlock. The check on opening is EXPECT
    // because ASSERT can only be used in a function returning void.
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
    // A string rather than a char pointer, because one case holds a NUL: built with the explicit
    // length 5, "a\0b\r\n" keeps all its bytes instead of stopping after the a. Character 26 is
    // written as a literal of its own, since a following a or c would be read as part of the hex
    // escape.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(FilesTest, LinesFollowTheTextFileConvention) {
    // Only a line feed or the end of the text ends a line. In "a\rb\r\r\nc\r" the line feed closes
    // "ab" once its carriage returns are dropped, and the end of the file closes "c". A final line
    // end opens no further empty line, so "a\nb\n" gives two lines.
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

TEST_F(FilesTest, LinesAcrossWindows) {
    std::string first(700000, 'x');
    std::string second(900000, 'y');
    // The second line runs from offset 700002 up to 1600002, so its text has to be joined
    // correctly wherever the reader fetches more. Character 26 still ends the file this far in:
    // the ten z form the last line and "after" is never seen.
    std::string bytes = first + "\r\n" + second + "\r\n" + std::string(10, 'z') + "\x1a" + "after";
    std::vector<std::string> expected = {first, second, std::string(10, 'z')};
    EXPECT_EQ(linesOf(bytes), expected);
}

TEST_F(FilesTest, ABlockStaysInTheBufferWhateverItsSize) {
    std::vector<std::string> lines;
    std::string bytes;
    for (int at = 0; at < 50000; ++at) {
        // The tail of 0 to 96 dots varies the line length, and because 97 and 3 share no factor,
        // each length meets both kinds of line end.
        lines.push_back("line " + std::to_string(at) + std::string(static_cast<std::size_t>(at % 97), '.'));
        bytes += lines.back() + (at % 3 == 0 ? "\n" : "\r\n");
    }
    folder.write("result.txt", bytes);
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, resultFileName));
    // The only startBlock in this test: all 50000 spans belong to one block and are read back
    // after the last line was found, so the buffer must grow without making earlier spans wrong.
    startBlock(reader);
    std::vector<LineSpan> spans;
    LineSpan span;
    while (nextLine(reader, span)) spans.push_back(span);
    ASSERT_EQ(spans.size(), lines.size());
    std::string text;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        copyLineText(reader, spans[at], text);
        EXPECT_EQ(text, lines[at]);
        // Lines whose number divides by 3 were written with a bare line feed: 0 and 3 expect
        // false, 1 and 2 expect true.
        EXPECT_EQ(spans[at].endsInCrLf, at % 3 != 0) << at;
    }
    // blockBytes gives the bytes as they stand in the file, line ends included, where copyLineText
    // leaves the carriage returns out.
    EXPECT_EQ(blockBytes(reader, 0, bytes.size()), bytes);
    closeReader(reader);
}

#if !defined(__SANITIZE_ADDRESS__)
// The memory this process has for its data now, from the kernel's own count.
std::uint64_t dataBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmData:") {
            // The kernel gives this figure in kilobytes, while setrlimit takes bytes.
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
    // The loop stops at the first size of 64 MiB or more, so it can overshoot by less than one
    // line; the extra line.size() covers that without a reallocation.
    bytes.reserve(64 * 1024 * 1024 + line.size());
    while (bytes.size() < 64 * 1024 * 1024) bytes += line;
    folder.write("result.txt", bytes);
    bytes = {};
    // The memory limit applies to the whole process, so it is set in a child, and the test program
    // itself keeps running without it. The child reports only through its exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Measured in the child just before the limit is set: 16 MiB on top of what is already in
        // use lets the reader open and start, but cannot hold a block of 64 MiB.
        const rlimit limit{dataBytes() + 16 * 1024 * 1024, RLIM_INFINITY};
        // _exit ends the child at once, so it neither runs the fixture's clean-up on the folder it
        // shares with the parent nor goes on to the remaining tests. Codes 3 and 4 mean that the
        // setup failed, not the check.
        if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
        TextReader reader;
        if (!openForReading(reader, resultFileName)) ::_exit(4);
        startBlock(reader);
        LineSpan span;
        // nextLine returns false both at the end and on a failed read, so only readFailed and the
        // kept error number can tell the two apart afterwards.
        while (nextLine(reader, span)) {
        }
        ::_exit(readFailed(reader) && reader.readError == ENOMEM ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked first, because the exit code has a meaning only if the child ended by exiting and
    // not on a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the block's end taken for the file's";
#endif
}

TEST_F(FilesTest, CharactersSkipCarriageReturns) {
    folder.write("RULES.TIE", "\r#\r1\r\n");
    TextReader reader;
    ASSERT_TRUE(openForReading(reader, rulesFileName));
    // Peeking passes over the leading carriage return but takes nothing: the getChar after it
    // returns the same '#'.
    EXPECT_EQ(peekChar(reader), '#');
    EXPECT_EQ(getChar(reader), '#');
    EXPECT_EQ(getChar(reader), '1');
    EXPECT_EQ(getChar(reader), '\n');
    EXPECT_EQ(getChar(reader), -1);
    // The end is lasting: after getChar has returned -1, peeking gives -1 too.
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
    // The span's size is 5: it counts the carriage return but not the line feed, so the raw bytes
    // differ from the text copyLineText would give.
    EXPECT_EQ(blockBytes(reader, span.start, span.size), "list\r");
    closeReader(reader);

    folder.write("Result.Fin", "old");
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "new");
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("Result.Fin"), "new");
    // The third argument of createForWriting names a file only when no spelling of it exists yet.
    // Here the old "Result.Fin" is written over, and no second file in capitals appears beside it.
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
    // Begins with the full name to be deleted, so matching by prefix would wrongly remove it.
    folder.write("result.older", "3");
    folder.write("RESULT.TXT", "4");
    deleteFile(oldFileName);
    deleteFile(finishedFileName); // missing: no error
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"RESULT.TXT", "result.older"}));
}

TEST_F(FilesTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkdir(folder.at("rules.tie").c_str(), 0755), 0);
    // An ordinary open of a pipe for reading blocks until someone opens it for writing; with no
    // writer here, such an open would hang the test.
    ASSERT_EQ(::mkfifo(folder.at("result.txt").c_str(), 0644), 0);
    TextReader reader;
    EXPECT_FALSE(openForReading(reader, rulesFileName));
    EXPECT_FALSE(openForReading(reader, resultFileName)); // and does not wait for a writer
}

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas below capture nothing and get the folder of their
    // case as the argument.
    void (*prepare)(const testkit::TempFolder& folder);
    const char* refusal; // "" for a file that is not there
};

TEST_F(FilesTest, AFileThatIsThereButNotReadableSaysWhyAndAMissingOneNothing) {
    // A link to a missing target and a path that leads through a plain file both count as missing,
    // so their refusal is empty. A link to itself does exist and is refused with the system's own
    // message.
    const RefusalCase cases[] = {
        {"no file", [](const testkit::TempFolder&) {}, ""},
        {"a link that leads nowhere",
         [](const testkit::TempFolder& at) { ASSERT_EQ(::symlink("gone", at.at("result.txt").c_str()), 0); }, ""},
        {"a link through a file",
         [](const testkit::TempFolder& at) {
             at.write("plain", "x");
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
        // Each case gets its own folder, so an entry made for one, in whatever spelling, cannot be
        // found by the next.
        testkit::TempFolder scratch;
        ASSERT_EQ(::chdir(scratch.path.c_str()), 0);
        example.prepare(scratch);
        TextReader reader;
        // Starts out non-empty, so the cases expecting "" prove that openForReading clears the
        // text rather than leaving it alone.
        std::string refusal = "before";
        EXPECT_FALSE(openForReading(reader, resultFileName, refusal)) << example.name;
        EXPECT_EQ(refusal, example.refusal) << example.name;
        // Leaves the scratch folder before it goes out of scope at the end of this round, so the
        // process does not stay in a folder that is finished with.
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
}

TEST_F(FilesTest, AReadableSpellingIsTakenBeforeOneThatIsRefused) {
    ASSERT_EQ(::mkdir(folder.at("RESULT.TXT").c_str(), 0755), 0);
    folder.write("result.txt", "  1 a\r\n");
    TextReader reader;
    std::string refusal;
    ASSERT_TRUE(openForReading(reader, resultFileName, refusal));
    // The folder passed over on the way leaves no reason behind once a readable spelling has been
    // opened.
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(getChar(reader), ' ');
    closeReader(reader);
}

TEST_F(FilesTest, AFolderOrAPipeWithoutReaderCannotBeCreatedOver) {
    ASSERT_EQ(::mkdir(folder.at("RESULT.FIN").c_str(), 0755), 0);
    // A blocking open for writing would wait here for a reader; the call has to fail instead.
    ASSERT_EQ(::mkfifo(folder.at("rules.tie").c_str(), 0644), 0);
    TextWriter writer;
    EXPECT_FALSE(createForWriting(writer, finishedFileName, newFinishedFileName));
    EXPECT_FALSE(createForWriting(writer, rulesFileName, newRulesFileName));
}

TEST_F(FilesTest, WriteFailuresAreReportedByFlushAndClose) {
    // The device /dev/full can be opened, but each write to it fails as if the disk were full, so
    // creating succeeds and the failure comes only when the buffered text goes out.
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
    // No flush came before, so closeWriter has to send the pending byte itself and report that
    // this failed.
    EXPECT_FALSE(closeWriter(unflushed));
}

TEST_F(FilesTest, FlushIfFullHoldsSmallTextBack) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "small");
    ASSERT_TRUE(flushIfFull(writer));
    // The 5 bytes are still in the writer's buffer, though flushIfFull reported success: true
    // means that nothing failed, not that anything was written.
    EXPECT_EQ(folder.read("RESULT.FIN"), "");
    writeBytes(writer, std::string(200000, 'x'));
    ASSERT_TRUE(flushIfFull(writer));
    // The held-back 5 bytes and the 200000 new ones go out together, in order.
    EXPECT_EQ(folder.read("RESULT.FIN").size(), 200005u);
    ASSERT_TRUE(closeWriter(writer));
}

// A block that went out in pieces and was never finished (the run ended on a signal in the middle of
// it) is taken back; the blocks marked whole before it stay.
TEST_F(FilesTest, CuttingToWholeTakesBackAnUnfinishedBlock) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "first block");
    writeLineEnd(writer);
    markWhole(writer);
    writeBytes(writer, "second");
    writeLineEnd(writer);
    markWhole(writer);
    ASSERT_TRUE(flushWriter(writer));
    writeBytes(writer, std::string(200000, 'x'));
    ASSERT_TRUE(flushIfFull(writer));
    // The two whole blocks take 13 and 8 bytes with their line ends, 21 together; everything
    // beyond that belongs to the unfinished block.
    ASSERT_EQ(folder.read("RESULT.FIN").size(), 21u + 200000u);
    cutToWhole(writer);
    EXPECT_EQ(folder.read("RESULT.FIN"), "first block\r\nsecond\r\n");

    ASSERT_TRUE(closeWriter(writer));

    // The same when the last whole block was still pending as the unfinished one was flushed.
    TextWriter again;
    ASSERT_TRUE(createForWriting(again, finishedFileName, newFinishedFileName));
    writeBytes(again, "only");
    writeLineEnd(again);
    markWhole(again);
    writeBytes(again, std::string(200000, 'y'));
    // The mark was set at 6 bytes while nothing had reached the file; this flush sends those 6 and
    // the unfinished 200000 together, and the cut must still find the boundary between them.
    ASSERT_TRUE(flushIfFull(again));
    cutToWhole(again);
    EXPECT_EQ(folder.read("RESULT.FIN"), "only\r\n");

    // A file that holds only whole blocks is left as it is.
    cutToWhole(again);
    EXPECT_EQ(folder.read("RESULT.FIN"), "only\r\n");
    ASSERT_TRUE(closeWriter(again));

    // A block that reached the file in full before it was marked whole stays.
    TextWriter streamed;
    ASSERT_TRUE(createForWriting(streamed, finishedFileName, newFinishedFileName));
    writeBytes(streamed, std::string(100000, 'z'));
    ASSERT_TRUE(flushWriter(streamed));
    // Marking after the flush moves the boundary to 100000 although nothing is pending, so the
    // first cut removes nothing and the later one takes back only the w bytes.
    markWhole(streamed);
    cutToWhole(streamed);
    EXPECT_EQ(folder.read("RESULT.FIN"), std::string(100000, 'z'));
    writeBytes(streamed, std::string(100000, 'w'));
    ASSERT_TRUE(flushIfFull(streamed));
    cutToWhole(streamed);
    EXPECT_EQ(folder.read("RESULT.FIN"), std::string(100000, 'z'));
    ASSERT_TRUE(closeWriter(streamed));
}

// Blocks of 1000 bytes copied unchanged from a list of `blocks` of them, each marked whole, so that
// the copying thread takes them while the test goes on.
class CopyBehind : public testkit::InTempFolder {
protected:
    // The exact bytes of the source file, kept so that the finished file can be compared with it
    // or with its beginning.
    std::string list;
    // Stays open until the writer has been closed or abandoned, because copies requested from it
    // may still be under way after copyReaderBytes returns.
    TextReader reader;
    TextWriter writer;

    void copyBlocks(int blocks) {
        // 997 letters and 3 end bytes make 1000, so block n starts at n * 1000 and a size
        // divisible by 1000 means whole blocks only. The stray carriage return after the line feed
        // would be dropped by line reading, so its survival shows that the bytes were copied raw.
        for (int n = 0; n < blocks; ++n) list += std::string(997, static_cast<char>('a' + n % 26)) + "\r\n\r";
        folder.write("RESULT.TXT", list);
        ASSERT_TRUE(openForReading(reader, resultFileName));
        ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
        for (int n = 0; n < blocks; ++n) {
            copyReaderBytes(writer, reader, static_cast<std::uint64_t>(n) * 1000, 1000);
            markWhole(writer);
        }
    }

    // Asks the file system rather than the writer, so it counts what has really arrived in the
    // file.
    std::uintmax_t finishedSize() { return std::filesystem::file_size(folder.path / "RESULT.FIN"); }
};

TEST_F(CopyBehind, AFlushWaitsForTheCopiesAndTheListArrivesWhole) {
    copyBlocks(5000);
    ASSERT_TRUE(flushWriter(writer));
    // After the flush the writer's own count includes what the thread copied, here 5000 blocks or
    // 5000000 bytes, so the text written next lands behind them.
    EXPECT_EQ(writer.written, list.size());
    writeBytes(writer, "after\r\n");
    ASSERT_TRUE(closeWriter(writer));
    closeReader(reader);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list + "after\r\n");
}

TEST_F(CopyBehind, AListCutShortUnderTheCopyIsTheListsFaultAndOnlyWholeBlocksStay) {
    copyBlocks(8000);
    // Cuts the list in the middle of a block: 3000 whole blocks remain, and the 500 bytes after
    // them must not stay in the finished file.
    ASSERT_EQ(::truncate("RESULT.TXT", 3000500), 0);
    EXPECT_FALSE(flushWriter(writer));
    // Tells a source that ended too early apart from a target that could not be written, which the
    // false from flushWriter alone does not.
    EXPECT_EQ(writer.copyEnd.end, platform::CopyEnd::sourceEnded);
    cutToWhole(writer);
    EXPECT_LE(finishedSize(), 3000000u);
    EXPECT_EQ(finishedSize() % 1000, 0u);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, finishedSize()));
    abandonWriter(writer);
    closeReader(reader);
}

TEST_F(CopyBehind, AFullDiskUnderTheCopyIsAWriteFailure) {
    // Made before copyBlocks, so that createForWriting finds this link under the name and writes
    // through it to the full device.
    ASSERT_EQ(::symlink("/dev/full", folder.at("RESULT.FIN").c_str()), 0);
    copyBlocks(100);
    EXPECT_FALSE(flushWriter(writer));
    EXPECT_EQ(writer.copyEnd.end, platform::CopyEnd::targetFailed);
    EXPECT_EQ(writer.copyEnd.error, ENOSPC);
    abandonWriter(writer);
    closeReader(reader);
}

// As a signal's clean-up does it, with the copying thread still at work: the thread writes nothing
// more, and the file holds whole blocks only.
TEST_F(CopyBehind, CuttingToWholeStopsTheCopyBetweenBlocks) {
    // 20000 blocks make 20 MB, enough work for the thread to be busy when the cut comes. Where it
    // stops differs from run to run, so the checks ask only for a multiple of 1000 and a true
    // beginning of the list.
    copyBlocks(20000);
    cutToWhole(writer);
    const std::uintmax_t cut = finishedSize();
    EXPECT_EQ(cut % 1000, 0u);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, cut));
    // The stopped thread hands back what it did and copies no more.
    platform::finishCopyBehind();
    EXPECT_EQ(finishedSize(), cut);
    abandonWriter(writer);
    closeReader(reader);
}

// A signal that comes just as the copying thread has finished, before the writer has taken over what
// it copied: the blocks it copied whole stay.
TEST_F(CopyBehind, CuttingToWholeJustAfterTheCopyEndedKeepsWhatItCopied) {
    copyBlocks(5000);
    // Ends the copying without going through the writer, whose own account of what was written is
    // then behind the file when cutToWhole runs.
    platform::finishCopyBehind();
    const std::uintmax_t copied = finishedSize();
    // Without this, a copy that had done nothing would pass the checks below with an empty file.
    ASSERT_GT(copied, 0u);
    cutToWhole(writer);
    EXPECT_EQ(finishedSize(), copied);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, copied));
    abandonWriter(writer);
    closeReader(reader);
}

} // namespace
