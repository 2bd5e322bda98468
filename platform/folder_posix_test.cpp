/*
 * Runs the folder calls against real files, links, pipes and locks in a scratch folder. The
 * fixture makes that folder the current one for each test and goes back afterwards; since the
 * current folder belongs to the whole process, these tests cannot share a process with threads
 * that rely on it. What depends on permissions or on a process dying is tried in a forked child,
 * whose exit status carries the outcome back to the parent.
 */
#include "platform/folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/scratchfolder.h"

namespace {

// Every call works on the current folder: the test's own, while it lasts.
class Folder : public ::testing::Test {
protected:
    // Built before SetUp and destroyed after TearDown, so the process has already left the folder
    // when this object goes.
    testsupport::ScratchFolder folder{"folder"};
    std::string previous;

    void SetUp() override {
        char here[4096];
        // The root stands in when the current folder has no path to be had, so that TearDown still
        // has somewhere to go.
        previous = ::getcwd(here, sizeof here) != nullptr ? here : "/";
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previous.c_str()), 0); }

    // In a child, as a user whom modes bind, in the folder at `mode`: what `body` returns is the
    // child's status. The folder gets its mode back afterwards.
    int asModeBoundUser(mode_t mode, int (*body)()) {
        ::chmod(folder.path.c_str(), mode);
        // The child inherits the current folder. An expectation failing in it would not reach the
        // parent's test result, so `body` reports by number; being a plain function pointer, it
        // takes only lambdas that capture nothing.
        pid_t child = ::fork();
        if (child == 0) {
            // Root passes over the permission bits, which would make the mode under test
            // meaningless.
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                // The group goes first: once the user is changed, the process may no longer change
                // its group. Status 99 stands apart from the small numbers the bodies return.
                if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(99);
            }
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::chmod(folder.path.c_str(), 0700);
        // A child ended by a signal gives -1, which no exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Folder, NamesMatchWhateverTheirCaseAndSorted) {
    // "RESULT.FINX" begins like the wanted name but is longer, so it shows that the whole name is
    // compared.
    for (const char* name : {"result.fin", "RESULT.FIN", "Result.Fin", "RESULT.FINX", "other"}) folder.write(name, "x");
    EXPECT_EQ(platform::namesMatching("result.fin"), (std::vector<std::string>{"RESULT.FIN", "Result.Fin", "result.fin"}));
    EXPECT_TRUE(platform::namesMatching("rules.tie").empty());
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listFolder(names));
    // The order is by byte value, capitals before small letters: "RESULT.FINX" comes before
    // "Result.Fin" because 'E' (69) is less than 'e' (101).
    EXPECT_EQ(names, (std::vector<std::string>{"RESULT.FIN", "RESULT.FINX", "Result.Fin", "other", "result.fin"}));
}

// Mode 0333: the folder answers for names but does not list them. The spellings that can be asked
// for are found; another spelling cannot be.
TEST_F(Folder, UnlistedNamesAreFoundAsSpelledInSmallAndCapitalLetters) {
    for (const char* name : {"RESULT.TXT", "rules.tie", "Result.Fin"}) folder.write(name, "x");
    // Write and search permission without read: opendir fails while lstat on a known name still
    // works. Each return number tells which check failed.
    int status = asModeBoundUser(0333, [] {
        std::vector<std::string> names;
        if (platform::listFolder(names)) return 1;
        if (platform::namesMatching("result.txt") != std::vector<std::string>{"RESULT.TXT"}) return 2;
        if (platform::namesMatching("RULES.TIE") != std::vector<std::string>{"rules.tie"}) return 3;
        // Only "result.fin" and "RESULT.FIN" are tried, and the file there is "Result.Fin", so
        // nothing is found.
        if (!platform::namesMatching("result.fin").empty()) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Folder, FactsOfANameTellALinkThatLeadsNowhereFromAFile) {
    folder.write("file", "x");
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    ASSERT_EQ(::symlink("gone", "nowhere"), 0);
    ASSERT_EQ(::symlink("file", "tofile"), 0);
    struct Case {
        const char* name;
        bool exists, isFolder, isLink, leadsToFile, leadsNowhere;
    };
    // For "nowhere" the link itself is seen by lstat while stat fails with ENOENT, which gives
    // exists, isLink and leadsNowhere together.
    for (const Case& example : {Case{"file", true, false, false, true, false}, Case{"folder", true, true, false, false, false},
                                Case{"nowhere", true, false, true, false, true}, Case{"tofile", true, false, true, true, false},
                                Case{"missing", false, false, false, false, false}}) {
        platform::NameFacts facts = platform::factsOf(example.name);
        EXPECT_EQ(facts.exists, example.exists) << example.name;
        EXPECT_EQ(facts.isFolder, example.isFolder) << example.name;
        EXPECT_EQ(facts.isLink, example.isLink) << example.name;
        EXPECT_EQ(facts.leadsToFile, example.leadsToFile) << example.name;
        EXPECT_EQ(facts.leadsNowhere, example.leadsNowhere) << example.name;
    }
    EXPECT_TRUE(platform::isSameFile("file", "tofile"));
    EXPECT_FALSE(platform::isSameFile("file", "folder"));
    // A name whose state cannot be taken is the same as no other.
    EXPECT_FALSE(platform::isSameFile("file", "missing"));
}

TEST_F(Folder, RenameKeepingNeverReplacesAndRenameReplacingDoes) {
    folder.write("from", "new");
    folder.write("to", "old");
    // The refusal must leave both files as they were; the next steps rely on "from" still being
    // there with its contents.
    EXPECT_EQ(platform::renameKeeping("from", "to"), EEXIST);
    EXPECT_EQ(folder.read("to"), "old");
    EXPECT_EQ(platform::renameReplacing("from", "to"), 0);
    EXPECT_EQ(folder.read("to"), "new");
    EXPECT_FALSE(folder.exists("from"));
    EXPECT_EQ(platform::renameKeeping("to", "free"), 0);
    EXPECT_EQ(folder.read("free"), "new");
    EXPECT_EQ(platform::removeName("free"), 0);
    EXPECT_EQ(platform::removeName("free"), ENOENT);
}

// A file without a name leaves nothing should it never get one, and is named only where nothing is.
TEST_F(Folder, AnUnnamedFileGetsItsNameOnlyWhereNothingStands) {
    int fd = platform::createUnnamed();
    // Not every file system can make a file without a name, and createUnnamed answers -1 there.
    if (fd < 0) GTEST_SKIP() << "no file without a name on this file system";
    ASSERT_EQ(::write(fd, "whole", 5), 5);
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listFolder(names));
    EXPECT_TRUE(names.empty());
    folder.write("taken", "mine");
    // A refused name does not spoil the descriptor: the same file is given a free name two steps
    // on.
    EXPECT_EQ(platform::nameUnnamed(fd, "taken"), EEXIST);
    EXPECT_EQ(folder.read("taken"), "mine");
    EXPECT_EQ(platform::nameUnnamed(fd, "named"), 0);
    ::close(fd);
    EXPECT_EQ(folder.read("named"), "whole");

    int never = platform::createUnnamed();
    // The first unnamed file could be made here, so a failure now is an error and no ground for
    // skipping.
    ASSERT_GE(never, 0);
    ::close(never);
    ASSERT_TRUE(platform::listFolder(names));
    EXPECT_EQ(names, (std::vector<std::string>{"named", "taken"}));
}

TEST_F(Folder, AnExclusiveCreateNeverOpensWhatIsThere) {
    int error = 0;
    int fd = platform::createExclusive("new", error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(error, 0);
    ::close(fd);
    // The link's end is missing, yet the name itself is taken: an exclusive create must fail with
    // EEXIST instead of making "gone" through the link.
    ASSERT_EQ(::symlink("gone", "link"), 0);
    for (const char* name : {"new", "link"}) {
        EXPECT_LT(platform::createExclusive(name, error), 0) << name;
        EXPECT_EQ(error, EEXIST) << name;
    }
}

// ---- the run's lock ----

TEST_F(Folder, TheLockIsOneHoldersAtATimeAndGoesWithItsFile) {
    platform::RunLock first;
    int error = 0;
    ASSERT_EQ(platform::takeRunLock("LOCK", first, error), platform::LockTaken::taken);
    EXPECT_FALSE(first.existed);
    EXPECT_EQ(first.line, "");
    EXPECT_EQ(first.process, static_cast<int>(::getpid()));
    ASSERT_TRUE(platform::rewriteRunLock(first, "step one\n"));
    // The shorter line must also cut the file. Four bytes written over "step one\n" would
    // otherwise leave "two\n one\n".
    ASSERT_TRUE(platform::rewriteRunLock(first, "two\n"));
    EXPECT_EQ(folder.read("LOCK"), "two\n");

    platform::RunLock second;
    // flock belongs to the open file, not to the process, so a second open in this same process is
    // refused just as another run would be.
    EXPECT_EQ(platform::takeRunLock("LOCK", second, error), platform::LockTaken::heldByAnother);
    // A refused attempt closes its own descriptor and leaves the RunLock as it was, so there is
    // nothing to release.
    EXPECT_EQ(second.fd, -1);

    // Let go but kept, as a cut run keeps it: the next holder reads its line.
    platform::releaseRunLock(first, true);
    ASSERT_EQ(platform::takeRunLock("LOCK", second, error), platform::LockTaken::taken);
    EXPECT_TRUE(second.existed);
    EXPECT_EQ(second.line, "two\n");
    platform::releaseRunLock(second, false);
    EXPECT_FALSE(folder.exists("LOCK"));
}

// A holder that was killed leaves its file, never its lock.
TEST_F(Folder, AKilledHoldersLockDoesNotBlock) {
    // The child opens the lock file itself, so the parent holds no copy of the descriptor that
    // could keep the lock alive after the child's death.
    pid_t child = ::fork();
    if (child == 0) {
        platform::RunLock held;
        int error = 0;
        if (platform::takeRunLock("LOCK", held, error) != platform::LockTaken::taken) ::_exit(1);
        platform::rewriteRunLock(held, "killed\n");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells a child killed while holding the lock from one that left with status 1 because it
    // never got it.
    ASSERT_TRUE(WIFSIGNALED(status));
    platform::RunLock next;
    int error = 0;
    ASSERT_EQ(platform::takeRunLock("LOCK", next, error), platform::LockTaken::taken);
    EXPECT_EQ(next.line, "killed\n");
    platform::releaseRunLock(next, false);
}

TEST_F(Folder, ALockIsRefusedWhereNoFileCanHoldIt) {
    int error = 0;
    platform::RunLock lock;
    // Three different steps of takeRunLock refuse these names: opening a folder for writing gives
    // EISDIR, O_NOFOLLOW on a link gives ELOOP, and a pipe does open but then fails the check for
    // a regular file.
    ASSERT_EQ(::mkdir("FOLDER", 0755), 0);
    EXPECT_EQ(platform::takeRunLock("FOLDER", lock, error), platform::LockTaken::notAFile);
    ASSERT_EQ(::symlink("elsewhere", "LINK"), 0);
    EXPECT_EQ(platform::takeRunLock("LINK", lock, error), platform::LockTaken::notAFile);
    ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
    EXPECT_EQ(platform::takeRunLock("PIPE", lock, error), platform::LockTaken::notAFile);
    // The refused link's target must not have been created.
    EXPECT_FALSE(folder.exists("elsewhere"));
    // A folder that takes no new file: no lock, and nothing made.
    int status = asModeBoundUser(0555, [] {
        platform::RunLock shut;
        int why = 0;
        return platform::takeRunLock("LOCK", shut, why) == platform::LockTaken::folderShut ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(folder.exists("LOCK"));
}

} // namespace
