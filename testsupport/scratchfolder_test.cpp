// Scratch folders that leave nothing behind, and whole files that come back as written or say they did not.
#include "testsupport/scratchfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsNewAndEmptyAndGoesWithEverythingInIt) {
    fs::path kept;
    {
        testsupport::ScratchFolder folder("scratch_test");
        // The same label twice: only the suffix from mkdtemp keeps the two apart.
        testsupport::ScratchFolder other("scratch_test");
        ASSERT_FALSE(folder.path.empty());
        EXPECT_NE(folder.path, other.path);
        EXPECT_TRUE(fs::is_directory(folder.path));
        EXPECT_TRUE(folder.names().empty());
        // rfind starting at position 0 can match only there, so this asks whether the name begins
        // with the label and its underscore.
        EXPECT_EQ(folder.path.filename().string().rfind("scratch_test_", 0), 0u) << folder.path;

        ASSERT_TRUE(folder.write("RESULT.TXT", "list\r\n"));
        fs::create_directories(folder.path / "deep" / "deeper");
        ASSERT_TRUE(testsupport::writeFile(folder.path / "deep" / "deeper" / "file", "x"));
        // Removing a file takes write permission on its folder, not on the file, so mode 0400 must
        // not keep it behind.
        ASSERT_TRUE(folder.write("readonly", "r"));
        ::chmod(folder.at("readonly").c_str(), 0400);
        // A link without a target looks missing to calls that follow links; it must still be
        // listed, found and removed.
        ASSERT_EQ(::symlink("nowhere", folder.at("dangling").c_str()), 0);
        // The order is by byte value, so capitals come before small letters, and "deep" appears
        // without what lies inside it.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"RESULT.TXT", "dangling", "deep", "readonly"}));
        EXPECT_TRUE(folder.exists("dangling"));
        EXPECT_FALSE(folder.exists("RESULT.FIN"));
        EXPECT_EQ(folder.at("RESULT.TXT"), (folder.path / "RESULT.TXT").string());
        // Copied out because folder is destroyed at the closing brace, before the check below.
        kept = folder.path;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept))) << kept;
}

// TMPDIR set for the test's length and put back as it was.
struct WithTmpdir {
    // Empty optional means the variable was unset, which differs from set to an empty string.
    std::optional<std::string> before;
    explicit WithTmpdir(const std::string& value) {
        // The value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TMPDIR")) before = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~WithTmpdir() {
        if (before) {
            ::setenv("TMPDIR", before->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
};

TEST(ScratchFolder, IsMadeUnderTmpdirWhenThatIsAFolderAndUnderTmpOtherwise) {
    // Made before TMPDIR changes and outside the inner blocks, so it outlives the folders placed
    // in it.
    testsupport::ScratchFolder chosen("tmpdir_test");
    ASSERT_FALSE(chosen.path.empty());
    {
        WithTmpdir set(chosen.path.string());
        testsupport::ScratchFolder inside("inner");
        EXPECT_EQ(inside.path.parent_path(), chosen.path);
    }
    {
        // Nothing creates "missing", so the is_directory check fails and /tmp is taken.
        WithTmpdir set((chosen.path / "missing").string());
        testsupport::ScratchFolder fallback("inner");
        EXPECT_EQ(fallback.path.parent_path(), fs::path("/tmp"));
    }
    // A folder passed in is used directly, without looking at TMPDIR.
    testsupport::ScratchFolder placed("placed", chosen.path);
    EXPECT_EQ(placed.path.parent_path(), chosen.path);
}

TEST(WholeFiles, ComeBackByteForByteAndReplaceWhatWasThere) {
    testsupport::ScratchFolder folder("files_test");
    // The length is given because the literal begins with a zero byte: without it the string would
    // be empty and the doubling below would never end.
    std::string bytes("\0\r\n\x1a\xff", 5);
    // Longer than one read, so the pieces must join.
    while (bytes.size() < 200000) bytes += bytes;
    // Doubling 5 bytes 16 times gives 327680, five times the 65536-byte buffer of readFile.
    ASSERT_TRUE(folder.write("big", bytes));
    EXPECT_EQ(folder.read("big"), bytes);
    // Shorter than before on purpose: without truncation the old tail would follow "short".
    ASSERT_TRUE(folder.write("big", "short"));
    EXPECT_EQ(folder.read("big"), "short");
    ASSERT_TRUE(folder.write("empty", ""));
    // read gives "" for a missing file as well, so only exists shows that the empty one was made.
    EXPECT_TRUE(folder.exists("empty"));
    EXPECT_EQ(folder.read("empty"), "");
}

TEST(WholeFiles, AWriteThatCannotBeDoneOrFinishedIsFalse) {
    testsupport::ScratchFolder folder("files_test");
    // O_CREAT makes the file but not the folders above it, so open fails.
    EXPECT_FALSE(testsupport::writeFile(folder.path / "no-folder" / "file", "x"));
    // A device that takes no byte: the write itself fails, not the open.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(testsupport::writeFile("/dev/full", "x"));
    }
    // A folder cannot be opened for writing, so this fails at open.
    EXPECT_FALSE(testsupport::writeFile(folder.path, "x"));
}

TEST(WholeFiles, AFileThatCannotBeReadIsEmpty) {
    testsupport::ScratchFolder folder("files_test");
    EXPECT_EQ(folder.read("missing"), "");
    // Unlike the missing file, a folder gets past open and fails in read.
    EXPECT_EQ(testsupport::readFile(folder.path), "");
}

} // namespace
