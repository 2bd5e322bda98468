#include "platform/backgroundwrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fileio.h"
#include "testsupport/scratchfolder.h"

namespace {

using namespace platform;

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With the thread of its own, and without (each buffer written as it is handed over).
class BackgroundWriting : public ::testing::TestWithParam<bool> {
protected:
    testsupport::ScratchFolder folder{"backgroundwrite"};
    BackgroundWrite output;
    int fd = -1;

    void SetUp() override {
        int error = 0;
        fd = createForWriting((folder.path / "out").string(), error);
        ASSERT_GE(fd, 0) << errorText(error);
        startBackgroundWrite(output, fd, 0, GetParam());
    }
    void TearDown() override {
        endBackgroundWrite(output);
        if (fd >= 0) closeFile(fd);
    }
    std::uint64_t fileSize() { return static_cast<std::uint64_t>(sizeOf(fd)); }
};

// Pieces of every size, across many buffers: the file holds them in order once drained.
TEST_P(BackgroundWriting, WhatIsAppendedReachesTheFileInOrder) {
    std::string expected;
    for (std::size_t size = 1; expected.size() < 5 * BackgroundWrite::capacity; size = size * 3 + 1) {
        std::string piece(size % 700000, static_cast<char>('a' + expected.size() % 26));
        if (size % 2 == 0) appendBytes(output, piece.data(), piece.size());
        else appendWhole(output, piece.data(), piece.size());
        markFinished(output);
        expected += piece;
    }
    EXPECT_EQ(appendedEnd(output), expected.size());
    ASSERT_EQ(drain(output), 0);
    EXPECT_TRUE(contentOf(folder.path / "out") == expected);
    EXPECT_EQ(stopForExit(output), expected.size()) << "the last finished end is the file's end";
}

// Stopped while the thread still has buffers to write: nothing more reaches the file afterwards, and
// the end it gives back is a finished end that the file holds.
TEST_P(BackgroundWriting, AStopWritesNothingMoreAndGivesAFinishedEndTheFileHolds) {
    const std::string block(1000, 'b');
    for (int n = 0; n < 20000; ++n) {
        appendWhole(output, block.data(), block.size());
        markFinished(output);
    }
    const std::uint64_t end = stopForExit(output);
    const std::uint64_t size = fileSize();
    EXPECT_LE(end, size);
    EXPECT_EQ(end % 1000, 0u);
    EXPECT_EQ(drain(output), 0);
    endBackgroundWrite(output);
    EXPECT_EQ(fileSize(), size);
}

TEST_P(BackgroundWriting, AFailedWriteStaysAndNothingAfterItIsWritten) {
    closeFile(fd);
    int error = 0;
    fd = createForWriting("/dev/full", error);
    ASSERT_GE(fd, 0);
    startBackgroundWrite(output, fd, 0, GetParam());
    const std::string bytes(3 * BackgroundWrite::capacity, 'x');
    appendBytes(output, bytes.data(), bytes.size());
    EXPECT_EQ(drain(output), ENOSPC);
    appendBytes(output, "more", 4);
    EXPECT_EQ(drain(output), ENOSPC);
    EXPECT_EQ(writeFailure(output), ENOSPC);
}

// Bytes appended after the last finished end are taken back; the next bytes follow the cut.
TEST_P(BackgroundWriting, TakingBackCutsTheFileAndWritesOnFromThere) {
    appendBytes(output, "kept\n", 5);
    markFinished(output);
    const std::string ahead(2 * BackgroundWrite::capacity, 'a');
    appendBytes(output, ahead.data(), ahead.size());
    ASSERT_EQ(takeBackTo(output, 5), 0);
    appendBytes(output, "next\n", 5);
    ASSERT_EQ(drain(output), 0);
    EXPECT_EQ(contentOf(folder.path / "out"), "kept\nnext\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, BackgroundWriting, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& way) { return std::string(way.param ? "onItsThread" : "plain"); });

} // namespace
