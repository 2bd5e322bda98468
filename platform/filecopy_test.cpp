/*
 * Runs each copy case twice, once with the kernel's copy tried first and once with plain reads and
 * writes only. The fixture sets that switch before a case and clears it afterwards, and its
 * scratch folder holds the source and target files. The cases copy a stretch between descriptors,
 * then compare the reported end, byte count or errno, and mostly the bytes that arrived too. Since
 * a refused kernel copy falls back to the plain one, both runs must give the same results.
 */
#include "platform/filecopy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/filecopy_testing.h"
#include "testsupport/scratchfolder.h"

namespace {

using platform::CopyEnd;
using platform::copyFileBytes;

// The same copies through the kernel and through the plain read and write it falls back to.
class FileCopy : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { platform::setPlainCopyForTest(GetParam()); }
    // The switch is one variable for the whole process, so leaving it set would force later tests
    // onto the plain copy.
    void TearDown() override { platform::setPlainCopyForTest(false); }

    testsupport::ScratchFolder folder{"filecopy"};

    // A source of distinct bytes, long enough that the plain copy takes several steps.
    std::string source = sourceBytes(700000);

    // Counts upwards, with a line end after every multiple of 7: "0\r\n1 2 3 4 5 6 7\r\n8 ". The
    // last piece may overshoot, so the result is cut to size.
    static std::string sourceBytes(std::size_t size) {
        std::string bytes;
        for (std::size_t n = 0; bytes.size() < size; ++n) bytes += std::to_string(n) + (n % 7 == 0 ? "\r\n" : " ");
        bytes.resize(size);
        return bytes;
    }

    int openSource() {
        folder.write("source", source);
        return ::open(folder.at("source").c_str(), O_RDONLY | O_CLOEXEC);
    }

    int openTarget() { return ::open(folder.at("target").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

    // One copy, both files closed after it.
    static platform::CopyResult copyOnce(int from, int to, std::uint64_t offset, std::uint64_t size) {
        auto result = copyFileBytes(from, offset, to, size);
        ::close(from);
        ::close(to);
        return result;
    }
};

TEST_P(FileCopy, StretchesLandAfterWhatTheTargetHoldsAndLeaveTheSourcePositionAlone) {
    int from = openSource();
    int to = openTarget();
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    ASSERT_EQ(::write(to, "head|", 5), 5);
    auto first = copyFileBytes(from, 1000, to, 300000);
    // Goes back to an offset before the first stretch, so it fails if the source is read from
    // where the last copy ended.
    auto second = copyFileBytes(from, 5, to, 17);
    EXPECT_EQ(first.end, CopyEnd::done);
    EXPECT_EQ(first.copied, 300000u);
    EXPECT_EQ(second.end, CopyEnd::done);
    EXPECT_EQ(second.copied, 17u);
    EXPECT_EQ(::lseek(from, 0, SEEK_CUR), 0);
    ::close(from);
    ::close(to);
    EXPECT_EQ(folder.read("target"), "head|" + source.substr(1000, 300000) + source.substr(5, 17));
}

TEST_P(FileCopy, APipeTakesTheBytesWrittenPlainly) {
    int from = openSource();
    ASSERT_GE(from, 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string arrived;
    // Must be reading before the copy starts: a pipe holds far less than 700000 bytes, and the
    // write would block for good.
    std::thread drain([&] {
        char piece[4096];
        ssize_t got;
        while ((got = ::read(ends[0], piece, sizeof piece)) > 0) arrived.append(piece, static_cast<std::size_t>(got));
    });
    auto result = copyFileBytes(from, 0, ends[1], source.size());
    ::close(ends[1]);
    // Returns only because the write end is closed by now, which makes the read give 0.
    drain.join();
    ::close(ends[0]);
    ::close(from);
    EXPECT_EQ(result.end, CopyEnd::done);
    EXPECT_EQ(result.copied, source.size());
    EXPECT_EQ(arrived, source);
}

TEST_P(FileCopy, ASourceShorterThanTheStretchEndsItAndSaysSo) {
    int from = openSource();
    int to = openTarget();
    ASSERT_GE(from, 0);
    ASSERT_EQ(::ftruncate(::open(folder.at("source").c_str(), O_WRONLY | O_CLOEXEC), 400000), 0);
    // 400000 - 100000 leaves 300000 of the 500000 bytes asked for. The kernel's copy stops there
    // too, and the plain read that follows gets 0 and reports the end.
    auto result = copyOnce(from, to, 100000, 500000);
    EXPECT_EQ(result.end, CopyEnd::sourceEnded);
    EXPECT_EQ(result.copied, 300000u);
    EXPECT_EQ(folder.read("target"), source.substr(100000, 300000));
}

TEST_P(FileCopy, AFullTargetIsTheTargetsFailure) {
    int from = openSource();
    int to = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    auto result = copyOnce(from, to, 0, 1000);
    EXPECT_EQ(result.end, CopyEnd::targetFailed);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(result.copied, 0u);
}

TEST_P(FileCopy, ASourceThatCannotBeReadIsTheSourcesFailure) {
    folder.write("source", source);
    // Open for writing only, so reads fail with EBADF.
    int from = ::open(folder.at("source").c_str(), O_WRONLY | O_CLOEXEC);
    int to = openTarget();
    ASSERT_GE(from, 0);
    auto result = copyOnce(from, to, 0, 1000);
    EXPECT_EQ(result.end, CopyEnd::sourceFailed);
    EXPECT_EQ(result.error, EBADF);
    EXPECT_EQ(folder.read("target"), "");
}

INSTANTIATE_TEST_SUITE_P(KernelAndPlain, FileCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& kind) { return kind.param ? "plain" : "kernel"; });

} // namespace
