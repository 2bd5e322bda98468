// The tie tool's Windows build (build-windows/ties.exe) under Wine beside its Linux build: the same
// runs in the same files, key for key, leave the same files byte for byte. This file: the README's
// walk-through of the example list, a second run over the first one's list, and a run broken at
// its first tie.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/scratchfolder.h"
#include "testsupport/tmux_pane.h"
#include "testsupport/wine_prefix.h"

namespace {

const std::string linuxTies = E2E_BUILD_DIR "/ties";
const std::string windowsTies = WINDOWS_BUILD_DIR "/ties.exe";

// Wine's first start in a fresh prefix takes a few seconds more than any later one.
constexpr int firstScreenMs = 30000;

// The README's walk-through, from the first tie to the end: each tie's scores once its rows show.
void walkThrough(testsupport::TmuxPane& pane) {
    ASSERT_TRUE(pane.waitForText("Mia Kross          Northfield        594:", firstScreenMs)) << pane.screenText();
    pane.send("31\r28\rt");
    ASSERT_TRUE(pane.waitForText("Eva Nagel          Riverside         580:")) << pane.screenText();
    pane.send("25\r27\r25\rt");
    ASSERT_TRUE(pane.waitForText("Data entry for criterion 2: Last series ___")) << pane.screenText();
    pane.send("97\r98\rt");
    ASSERT_TRUE(pane.waitForText("Finished.  New file is RESULT.FIN")) << pane.screenText();
}

// The break key at the first tie, before any score is typed.
void breakAtFirstTie(testsupport::TmuxPane& pane) {
    ASSERT_TRUE(pane.waitForText("Mia Kross          Northfield        594:", firstScreenMs)) << pane.screenText();
    pane.sendKey("C-c");
}

// A file's bytes as they are in both builds' folders: the run record of a broken run names its
// process, whose number (right-aligned) is the system's.
std::string sameEverywhere(const std::string& name, const std::string& bytes) {
    if (name != "TIES.RUN") return bytes;
    std::string shape;
    for (char byte : bytes)
        if (byte != ' ' && (byte < '0' || byte > '9')) shape += byte;
    return shape;
}

// The seniors' tie settled, then the break key at the juniors' tie: the seniors' block is finished.
void breakAtSecondTie(testsupport::TmuxPane& pane) {
    ASSERT_TRUE(pane.waitForText("Mia Kross          Northfield        594:", firstScreenMs)) << pane.screenText();
    pane.send("31\r28\rt");
    ASSERT_TRUE(pane.waitForText("Eva Nagel          Riverside         580:")) << pane.screenText();
    pane.sendKey("C-c");
}

// One run of the tool in a folder: a text its screen shows before the first tie, and its keys.
struct Run {
    void (*keys)(testsupport::TmuxPane&);
    const char* shown;
};

struct TiesCase {
    const char* name;
    std::vector<Run> runs;
    std::vector<std::string> namesAfter; // the folder after the last run, the same on both
};
void PrintTo(const TiesCase& tiesCase, std::ostream* out) { *out << tiesCase.name; }

class WindowsTies : public ::testing::TestWithParam<TiesCase> {};

// Each run goes in both builds' folders in turn; after each, the folders hold the same names, each
// file the same bytes, and both runs ended with the same status.
TEST_P(WindowsTies, LeavesTheLinuxBuildsFilesByteForByte) {
    const TiesCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder windowsFolder("windows_ties");
    testsupport::ScratchFolder linuxFolder("linux_ties");
    for (const testsupport::ScratchFolder* folder : {&windowsFolder, &linuxFolder})
        for (const char* name : {"RESULT.TXT", "RULES.TIE"})
            ASSERT_TRUE(folder->write(name, testsupport::readFile(E2E_SOURCE_DIR "/examples/" + std::string(name))));
    const std::string list = linuxFolder.read("RESULT.TXT");
    for (std::size_t at = 0; at < c.runs.size(); ++at) {
        SCOPED_TRACE("run " + std::to_string(at + 1));
        testsupport::TmuxPane windowsPane;
        testsupport::TmuxPane linuxPane;
        ASSERT_TRUE(windowsPane.start(wine.command(windowsTies), windowsFolder.path.string()));
        ASSERT_TRUE(linuxPane.start("env LC_ALL=C.UTF-8 " + linuxTies, linuxFolder.path.string()));
        for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) {
            if (*c.runs[at].shown != '\0') {
                EXPECT_TRUE(pane->waitForText(c.runs[at].shown, firstScreenMs)) << pane->screenText();
            }
            ASSERT_NO_FATAL_FAILURE(c.runs[at].keys(*pane));
            ASSERT_TRUE(pane->waitForExit()) << pane->screenText();
        }
        EXPECT_EQ(windowsPane.exitStatus(), linuxPane.exitStatus());
        ASSERT_EQ(windowsFolder.names(), linuxFolder.names());
        for (const std::string& name : linuxFolder.names())
            EXPECT_EQ(sameEverywhere(name, windowsFolder.read(name)), sameEverywhere(name, linuxFolder.read(name))) << name;
    }
    EXPECT_EQ(windowsFolder.names(), c.namesAfter);
    EXPECT_EQ(windowsFolder.read("RESULT.TXT"), list);
}

const TiesCase tiesCases[] = {
    {"TheWalkThroughGivesTheFinishedList", {{walkThrough, ""}}, {"RESULT.FIN", "RESULT.TXT", "RULES.TIE"}},
    {"ASecondRunKeepsTheFirstListAsRESULTOLD",
     {{walkThrough, ""}, {walkThrough, ""}},
     {"RESULT.FIN", "RESULT.OLD", "RESULT.TXT", "RULES.TIE"}},
    {"CtrlCAtTheFirstTieLeavesTheFinishedBlocksAndTheNextRunCutsThem",
     {{breakAtFirstTie, ""}, {walkThrough, "RESULT.FIN of a run that did not finish is now RESULT.CUT"}},
     {"RESULT.CUT", "RESULT.FIN", "RESULT.TXT", "RULES.TIE"}},
    {"CtrlCAtTheSecondTieKeepsTheSettledBlockAndTheNextRunCutsIt",
     {{breakAtSecondTie, ""}, {walkThrough, "RESULT.FIN of a run that did not finish is now RESULT.CUT"}},
     {"RESULT.CUT", "RESULT.FIN", "RESULT.TXT", "RULES.TIE"}},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsTies, ::testing::ValuesIn(tiesCases),
                         [](const ::testing::TestParamInfo<TiesCase>& test) { return std::string(test.param.name); });

// The second run's RESULT.OLD is the first one's list, and a broken run's blocks are those before
// its first tie: what the table above compares is worth comparing.
TEST(WindowsTiesFiles, TheKeptListsHoldWhatTheirRunsMade) {
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder folder("windows_ties_kept");
    for (const char* name : {"RESULT.TXT", "RULES.TIE"})
        ASSERT_TRUE(folder.write(name, testsupport::readFile(E2E_SOURCE_DIR "/examples/" + std::string(name))));
    const std::string list = folder.read("RESULT.TXT");
    std::string brokenList;
    for (void (*keys)(testsupport::TmuxPane&) : {breakAtFirstTie, walkThrough, walkThrough}) {
        testsupport::TmuxPane pane;
        ASSERT_TRUE(pane.start(wine.command(windowsTies), folder.path.string()));
        ASSERT_NO_FATAL_FAILURE(keys(pane));
        ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
        if (keys == breakAtFirstTie) brokenList = folder.read("RESULT.FIN");
    }
    // The lines before the seniors' block, which holds the first tie.
    EXPECT_FALSE(brokenList.empty());
    EXPECT_EQ(list.substr(0, brokenList.size()), brokenList);
    EXPECT_EQ(brokenList.find("Anna Berg"), std::string::npos) << brokenList;
    EXPECT_EQ(folder.read("RESULT.CUT"), brokenList);
    EXPECT_EQ(folder.read("RESULT.OLD"), folder.read("RESULT.FIN"));
    EXPECT_NE(folder.read("RESULT.FIN").find("  2 Tom Hale           Riverside         594 Inner tens  31\r\n"), std::string::npos);
}

// A file another program holds open sharing nothing (yesterday's list shown in a spreadsheet, the
// list being typed in an editor): the run ends with "***Error" and the reason before anything
// changes, and every file stays as it was.
struct HeldCase {
    const char* name;
    const char* held;
    std::map<std::string, std::string> earlier; // files beside the example's two
    const char* shown;
};
void PrintTo(const HeldCase& heldCase, std::ostream* out) { *out << heldCase.name; }

class WindowsTiesHeldFile : public ::testing::TestWithParam<HeldCase> {};

TEST_P(WindowsTiesHeldFile, EndsTheRunSayingWhyAndChangesNothing) {
    const HeldCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder folder("windows_ties_held");
    std::map<std::string, std::string> before = c.earlier;
    for (const char* name : {"RESULT.TXT", "RULES.TIE"})
        before[name] = testsupport::readFile(E2E_SOURCE_DIR "/examples/" + std::string(name));
    for (const auto& [name, bytes] : before) ASSERT_TRUE(folder.write(name, bytes));
    testsupport::TmuxPane holder;
    ASSERT_TRUE(holder.start(wine.command(FOLDER_PROBE, {"hold", c.held, "30000"}), folder.path.string()));
    ASSERT_TRUE(holder.waitForText("held", firstScreenMs)) << holder.screenText();
    testsupport::TmuxPane pane;
    ASSERT_TRUE(pane.start(wine.command(windowsTies), folder.path.string()));
    EXPECT_TRUE(pane.waitForText(c.shown, firstScreenMs)) << pane.screenText();
    ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
    std::map<std::string, std::string> after;
    for (const std::string& name : folder.names()) after[name] = folder.read(name);
    EXPECT_EQ(after, before);
}

constexpr const char* renameRefused = "***Error: Can't rename RESULT.FIN to RESULT.OLD: In use by another program";
const std::string yesterday = "yesterday's finished list\r\n";
const HeldCase heldCases[] = {
    {"TheEarlierFinishedList", "RESULT.FIN", {{"RESULT.FIN", yesterday}}, renameRefused},
    {"TheListBeforeThat", "RESULT.OLD", {{"RESULT.FIN", yesterday}, {"RESULT.OLD", "older\r\n"}}, renameRefused},
    {"TheResultList", "RESULT.TXT", {}, "***Error: Can't read RESULT.TXT: In use by another program"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsTiesHeldFile, ::testing::ValuesIn(heldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& test) { return std::string(test.param.name); });

} // namespace
