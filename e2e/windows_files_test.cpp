// The platform's Windows file calls under Wine, through a probe of the tests' own (FOLDER_PROBE,
// cross-built from e2e/folder_probe_windows.cpp): the folder's names, renames and lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/scratchfolder.h"
#include "testsupport/tmux_pane.h"
#include "testsupport/wine_prefix.h"

namespace {

// Wine's first start in a fresh prefix takes a few seconds more than any later one.
constexpr int firstProbeMs = 30000;

// The platform's folder calls on Windows, through a probe of the tests' own: names found whatever
// their case, the renames that replace and those that keep, no folder removed, and the run's lock
// held against a second process while its line stays readable.
struct FolderCase {
    const char* name;
    std::vector<std::string> args;
    std::string printed;
    std::vector<std::string> namesAfter;
};
void PrintTo(const FolderCase& folderCase, std::ostream* out) { *out << folderCase.name; }

class WindowsFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(WindowsFolder, TheCallGivesWhatItPromises) {
    const FolderCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_folder");
    ASSERT_TRUE(work.write("RESULT.TXT", "list") && work.write("RESULT.FIN", "finished"));
    std::filesystem::create_directory(work.path / "Folder");
    std::string out;
    EXPECT_EQ(wine.run(FOLDER_PROBE, c.args, &out, work.path.string()), 0) << out;
    EXPECT_EQ(out, c.printed + "\r\n");
    EXPECT_EQ(work.names(), c.namesAfter);
}

const std::vector<std::string> untouched = {"Folder", "RESULT.FIN", "RESULT.TXT"};
const FolderCase folderCases[] = {
    {"MatchIgnoresCase", {"match", "result.txt"}, "RESULT.TXT", untouched},
    {"MatchFindsNothing", {"match", "rules.tie"}, "", untouched},
    {"SameFileWhateverTheCase", {"same", "RESULT.TXT", "Result.Txt"}, "1", untouched},
    {"ReplacingRenameReplaces", {"replace", "RESULT.FIN", "RESULT.TXT"}, "0", {"Folder", "RESULT.TXT"}},
    {"KeepingRenameRefusesATakenName", {"keep", "RESULT.FIN", "RESULT.TXT"}, std::to_string(EEXIST), untouched},
    {"KeepingRenameToAFreeName", {"keep", "RESULT.FIN", "RESULT.OLD"}, "0", {"Folder", "RESULT.OLD", "RESULT.TXT"}},
    {"AFolderIsNeverRemoved", {"remove", "Folder"}, std::to_string(EISDIR), untouched},
    {"AFileIsRemoved", {"remove", "RESULT.FIN"}, "0", {"Folder", "RESULT.TXT"}},
    {"TheLockIsTakenAndGoesWithItsFile", {"lock", "TIES.RUN", "0"}, "taken ", untouched},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsFolder, ::testing::ValuesIn(folderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& test) { return std::string(test.param.name); });

// A second run finds the lock held while the first holds it, and its line readable.
TEST(WindowsRunLock, ASecondProcessFindsTheLockHeld) {
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_lock");
    testsupport::TmuxPane holder;
    ASSERT_TRUE(holder.start(wine.command(FOLDER_PROBE, {"lock", "TIES.RUN", "20000"}), work.path.string()));
    ASSERT_TRUE(holder.waitForText("taken", firstProbeMs)) << holder.screenText();
    std::string out;
    EXPECT_EQ(wine.run(FOLDER_PROBE, {"lock", "TIES.RUN", "0"}, &out, work.path.string()), 0) << out;
    EXPECT_EQ(out, "heldByAnother \r\n");
    EXPECT_EQ(work.read("TIES.RUN"), "held by the probe");
}

} // namespace
