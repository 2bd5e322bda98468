#include "ties/listwriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "ties/listnames.h"
#include "ties/testkit.h"

using namespace ties;

namespace {

using WriterTest = testkit::InTempFolder;

TEST_F(WriterTest, AnExistingSpellingIsWrittenOverAndANewFileGetsTheCapitalName) {
    folder.write("Result.Fin", "old");
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "new");
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("Result.Fin"), "new");
    EXPECT_FALSE(folder.exists("RESULT.FIN"));

    TextWriter rules;
    ASSERT_TRUE(createForWriting(rules, rulesFileName, newRulesFileName));
    writeBytes(rules, "x");
    writeLineEnd(rules);
    ASSERT_TRUE(closeWriter(rules));
    EXPECT_EQ(folder.read("RULES.TIE"), "x\r\n");
}

TEST_F(WriterTest, AFolderOrAPipeWithoutReaderCannotBeCreatedOver) {
    ASSERT_EQ(::mkdir(folder.at("RESULT.FIN").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(folder.at("rules.tie").c_str(), 0644), 0);
    TextWriter writer;
    EXPECT_FALSE(createForWriting(writer, finishedFileName, newFinishedFileName));
    EXPECT_FALSE(createForWriting(writer, rulesFileName, newRulesFileName));
}

TEST_F(WriterTest, WriteFailuresAreReportedByFlushAndClose) {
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

TEST_F(WriterTest, TextWaitsInItsBufferUntilAFlush) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "small");
    ASSERT_TRUE(flushIfFull(writer));
    EXPECT_EQ(folder.read("RESULT.FIN"), "");
    writeBytes(writer, std::string(2000000, 'x'));
    ASSERT_TRUE(flushWriter(writer));
    EXPECT_EQ(folder.read("RESULT.FIN").size(), 2000005u);
    EXPECT_EQ(handedInSize(writer), 2000005u);
    ASSERT_TRUE(closeWriter(writer));
}

// A block that went out in pieces and was never finished (the run ended on a signal in the middle of
// it) is taken back; the blocks marked whole before it stay.
TEST_F(WriterTest, CuttingToWholeTakesBackAnUnfinishedBlock) {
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
    ASSERT_TRUE(flushWriter(writer));
    ASSERT_EQ(folder.read("RESULT.FIN").size(), 21u + 200000u);
    cutToWhole(writer);
    EXPECT_EQ(folder.read("RESULT.FIN"), "first block\r\nsecond\r\n");
    // Stopped: nothing more reaches the file.
    writeBytes(writer, "late\r\n");
    markWhole(writer);
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("RESULT.FIN"), "first block\r\nsecond\r\n");

    // The same when the last whole block was still in the buffer as the unfinished one went out.
    TextWriter again;
    ASSERT_TRUE(createForWriting(again, finishedFileName, newFinishedFileName));
    writeBytes(again, "only");
    writeLineEnd(again);
    markWhole(again);
    writeBytes(again, std::string(200000, 'y'));
    ASSERT_TRUE(flushWriter(again));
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
    markWhole(streamed);
    cutToWhole(streamed);
    EXPECT_EQ(folder.read("RESULT.FIN"), std::string(100000, 'z'));
    ASSERT_TRUE(closeWriter(streamed));
}

TEST_F(WriterTest, TakingBackCutsTheFileToBeforeTheBytesAndWritesOnThere) {
    TextWriter writer;
    ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
    writeBytes(writer, "kept\r\n");
    markWhole(writer);
    writeUnchanged(writer, std::string(1500000, 'a'));
    takeBack(writer, 1500000);
    writeBytes(writer, "after\r\n");
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_EQ(folder.read("RESULT.FIN"), "kept\r\nafter\r\n");
}

// Blocks of 1000 bytes that go out unchanged, each marked whole, `blocks` of them: the writer's
// thread writes them while the test goes on.
class UnchangedBlocks : public testkit::InTempFolder {
protected:
    std::string list;
    TextWriter writer;

    void writeBlocks(int blocks) {
        for (int n = 0; n < blocks; ++n) list += std::string(997, static_cast<char>('a' + n % 26)) + "\r\n\r";
        ASSERT_TRUE(createForWriting(writer, finishedFileName, newFinishedFileName));
        for (int n = 0; n < blocks; ++n) {
            writeUnchangedBlocks(writer, std::string_view(list).substr(static_cast<std::size_t>(n) * 1000, 1000), {});
            markWhole(writer);
        }
    }

    std::uintmax_t finishedSize() { return std::filesystem::file_size(folder.path / "RESULT.FIN"); }
};

TEST_F(UnchangedBlocks, AFlushWaitsForTheThreadAndTheListArrivesWhole) {
    writeBlocks(5000);
    ASSERT_TRUE(flushWriter(writer));
    EXPECT_EQ(finishedSize(), list.size());
    writeBytes(writer, "after\r\n");
    ASSERT_TRUE(closeWriter(writer));
    EXPECT_TRUE(folder.read("RESULT.FIN") == list + "after\r\n");
}

// The file size limit stops a write in the middle of a buffer: the file is cut back to the last
// block it holds whole, not to the start of that buffer.
TEST_F(UnchangedBlocks, AWriteStoppedByTheSizeLimitIsAFailureAndTheWholeBlocksBeforeItStay) {
    const auto before = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit limited = limit;
    limited.rlim_cur = 1300500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    writeBlocks(3000);
    const bool flushed = flushWriter(writer);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, before);
    EXPECT_FALSE(flushed);
    cutToWhole(writer);
    EXPECT_EQ(finishedSize(), 1300000u);
    EXPECT_EQ(finishedSize() % 1000, 0u);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, finishedSize()));
    abandonWriter(writer);
}

// As a signal's clean-up does it, with the thread still at work: the thread writes nothing more,
// and the file holds whole blocks only.
TEST_F(UnchangedBlocks, CuttingToWholeStopsTheThreadBetweenBlocks) {
    writeBlocks(20000);
    cutToWhole(writer);
    const std::uintmax_t cut = finishedSize();
    EXPECT_EQ(cut % 1000, 0u);
    EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, cut));
    // The stopped thread writes no more.
    EXPECT_TRUE(flushWriter(writer));
    EXPECT_EQ(finishedSize(), cut);
    abandonWriter(writer);
}

// A signal that comes just as everything is written: every block stays.
TEST_F(UnchangedBlocks, CuttingToWholeAfterAFlushKeepsEveryBlock) {
    writeBlocks(5000);
    ASSERT_TRUE(flushWriter(writer));
    cutToWhole(writer);
    EXPECT_EQ(finishedSize(), list.size());
    abandonWriter(writer);
}

} // namespace
