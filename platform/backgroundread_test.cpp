#include "platform/backgroundread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "testsupport/scratchfolder.h"

namespace {

using namespace platform;

// Bytes that tell every place of the file from its neighbours.
std::string patternOf(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

struct OpenFile {
    testsupport::ScratchFolder folder{"backgroundread"};
    std::string path;
    int fd = -1;
    FileState opened;

    explicit OpenFile(const std::string& bytes) {
        path = (folder.path / "list").string();
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        int error = 0;
        bool notRegular = false;
        fd = openForReading(path, opened, error, notRegular);
        EXPECT_GE(fd, 0) << errorText(error);
    }
    ~OpenFile() {
        if (fd >= 0) closeFile(fd);
    }
};

// What a reader gets by taking pieces in place and copies of odd sizes in turn, to the end.
struct Taken {
    std::string bytes;
    bool changed = false;
    int error = 0;
};

// From `from` to `size`.
Taken takeAll(BackgroundRead& input, std::uint64_t from, std::uint64_t size) {
    Taken taken;
    for (int turn = 0; from + taken.bytes.size() < size && !taken.changed && taken.error == 0; ++turn) {
        if (turn % 2 == 0) {
            ReadPiece piece = borrowPiece(input);
            taken.changed = piece.changed;
            taken.error = piece.error;
            taken.bytes.append(piece.bytes == nullptr ? "" : std::string(piece.bytes, piece.size));
            // The room before the piece is the reader's to write.
            if (piece.bytes != nullptr && piece.room > 0) piece.bytes[-1] = 'x';
            giveBackPieces(input, true);
        } else {
            std::string copy(static_cast<std::size_t>(std::min<std::uint64_t>(100003, size - from - taken.bytes.size())), '\0');
            long long got = takeAhead(input, copy.data(), copy.size(), from + taken.bytes.size(), taken.error, taken.changed);
            if (got > 0) taken.bytes.append(copy, 0, static_cast<std::size_t>(got));
        }
    }
    return taken;
}

TEST(ReadingAhead, PiecesAndCopiesInTurnGiveTheFileByteForByte) {
    for (std::size_t size : {std::size_t{600 * 1024}, std::size_t{3 * 1024 * 1024 + 17}}) {
        const std::string bytes = patternOf(size, static_cast<unsigned>(size));
        OpenFile file(bytes);
        BackgroundRead input;
        startBackgroundRead(input, file.fd, file.opened, 0);
        ASSERT_TRUE(readsAhead(input)) << size;
        Taken taken = takeAll(input, 0, size);
        EXPECT_FALSE(taken.changed) << size;
        EXPECT_EQ(taken.error, 0) << size;
        EXPECT_TRUE(taken.bytes == bytes) << size;
        endBackgroundRead(input);
    }
}

// The thread cannot run further ahead than its buffers while the first piece is held: what it reads
// after the file was rewritten is marked, and nothing of the new version comes out unmarked.
TEST(ReadingAhead, AFileRewrittenWhileReadAheadIsMarkedAndNoNewByteComesOut) {
    const std::size_t size = 4 * 1024 * 1024;
    const std::string before = patternOf(size, 1);
    OpenFile file(before);
    BackgroundRead input;
    startBackgroundRead(input, file.fd, file.opened, 0);
    ReadPiece first = borrowPiece(input);
    ASSERT_NE(first.bytes, nullptr);
    std::string taken(first.bytes, first.size);
    // Rewritten in place, one byte longer: a change the file's size shows whatever the clock's grain.
    ASSERT_TRUE(testsupport::writeFile(file.path, patternOf(size + 1, 2)));
    giveBackPieces(input, false);
    Taken rest = takeAll(input, taken.size(), size);
    taken += rest.bytes;
    EXPECT_TRUE(rest.changed);
    EXPECT_LT(taken.size(), size);
    EXPECT_TRUE(taken == before.substr(0, taken.size()));
    endBackgroundRead(input);
}

// A read anywhere but where the reading stands (a block read again) is made at once, and checked too.
TEST(ReadingAhead, AReadElsewhereIsMadeAtOnceAndChecked) {
    const std::string bytes = patternOf(2 * 1024 * 1024, 3);
    OpenFile file(bytes);
    BackgroundRead input;
    startBackgroundRead(input, file.fd, file.opened, 0);
    std::string part(5000, '\0');
    int error = 0;
    bool changed = false;
    ASSERT_EQ(takeAhead(input, part.data(), part.size(), 70000, error, changed), 5000);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(part == bytes.substr(70000, 5000));
    ASSERT_TRUE(testsupport::writeFile(file.path, patternOf(2 * 1024 * 1024 + 1, 4)));
    takeAhead(input, part.data(), part.size(), 70000, error, changed);
    EXPECT_TRUE(changed);
    endBackgroundRead(input);
}

// The thread finds the reader's mark in each piece, so that the reader need not look for it.
TEST(ReadingAhead, EachPieceSaysWhereTheMarkFirstStands) {
    std::string bytes(1024 * 1024, 'a');
    bytes[700000] = 26;
    bytes[700001] = 26;
    OpenFile file(bytes);
    BackgroundRead input;
    startBackgroundRead(input, file.fd, file.opened, 0, 26);
    std::uint64_t at = 0;
    std::vector<std::uint64_t> marks;
    for (ReadPiece piece = borrowPiece(input); piece.bytes != nullptr; piece = borrowPiece(input)) {
        if (piece.firstMark < piece.size) marks.push_back(at + piece.firstMark);
        at += piece.size;
        giveBackPieces(input, false);
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(marks, std::vector<std::uint64_t>{700000});
}

// A small file is read when it is asked for: no thread for a few reads.
TEST(ReadingAhead, ASmallFileIsReadWithoutAThread) {
    const std::string bytes = patternOf(40000, 5);
    OpenFile file(bytes);
    BackgroundRead input;
    startBackgroundRead(input, file.fd, file.opened, 0);
    EXPECT_FALSE(readsAhead(input));
    EXPECT_EQ(borrowPiece(input).bytes, nullptr);
    std::string all(bytes.size(), '\0');
    int error = 0;
    bool changed = false;
    EXPECT_EQ(takeAhead(input, all.data(), all.size(), 0, error, changed), static_cast<long long>(bytes.size()));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(all == bytes);
}

} // namespace
