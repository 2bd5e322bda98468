// The tie tool's runs in one folder, on a real terminal: RESULT.OLD is always the last list a run
// finished, whatever cut the runs after it (Ctrl+C, a signal, SIGKILL at any moment, in the middle of
// the copy too); a second run at the same time ends before anything changes; two spellings of a list
// are refused; a folder that cannot be listed still has its files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "e2e/ties_clubfinal.h"
#include "testsupport/infolder.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tiesdialog.h"

namespace {

namespace dialog = testsupport::tiesdialog;
namespace fs = std::filesystem;
using dialog::listWithoutTies;
using testsupport::readFile;
using testsupport::writeFile;

using clubfinal::headingBlock;
using clubfinal::list;
using clubfinal::oneCriterion;
using clubfinal::ties;

const std::string movedLine = "RESULT.FIN of a run that did not finish is now RESULT.CUT";

struct InFolder : clubfinal::InFolder {
    std::map<std::string, std::string> files() const { return folder.contents(); }
};

// ---- cut runs ----

struct Cut {
    const char* name;
    int signal; // 0: Ctrl+C typed at the tie
    int status; // what the cut run ends with, or 128 + signal
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class CutRuns : public InFolder, public ::testing::WithParamInterface<Cut> {
protected:
    void cutAtTheTie(testsupport::PtySession& run) {
        ASSERT_NO_FATAL_FAILURE(startAtTheTie(run));
        const Cut& cut = GetParam();
        if (cut.signal == 0) {
            run.send(testsupport::keyCtrlC);
        } else {
            run.signal(cut.signal);
        }
        ASSERT_TRUE(run.waitExit()) << run.screenText();
        if (cut.signal == SIGKILL) {
            EXPECT_EQ(run.termSignal(), SIGKILL);
        } else {
            EXPECT_TRUE(run.exitedWith(cut.status) || run.termSignal() == cut.signal) << run.exitDescription();
        }
    }
};

// Two cut runs after a finished one: the finished list stays RESULT.OLD, the first cut list goes to
// RESULT.CUT, and a finished run after them leaves RESULT.OLD as it was.
TEST_P(CutRuns, TwoInARowNeverTakeTheLastFinishedList) {
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", list);
    ASSERT_NO_FATAL_FAILURE(settleTheList(term));
    const std::string finished = readFile(folder.path / "RESULT.FIN");
    ASSERT_NE(finished.find("Inner tens   7"), std::string::npos) << finished;

    testsupport::PtySession second;
    ASSERT_NO_FATAL_FAILURE(cutAtTheTie(second));
    EXPECT_FALSE(second.contains("RESULT.CUT"));
    EXPECT_EQ(readFile(folder.path / "RESULT.OLD"), finished);
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), headingBlock);
    EXPECT_TRUE(readFile(folder.path / "TIES.RUN").ends_with(", step: writing\r\n"));

    testsupport::PtySession third;
    ASSERT_NO_FATAL_FAILURE(cutAtTheTie(third));
    EXPECT_TRUE(third.contains(movedLine)) << third.screenText();
    EXPECT_EQ(readFile(folder.path / "RESULT.OLD"), finished);
    EXPECT_EQ(readFile(folder.path / "RESULT.CUT"), headingBlock);
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), headingBlock);

    testsupport::PtySession fourth;
    ASSERT_NO_FATAL_FAILURE(settleTheList(fourth));
    EXPECT_TRUE(fourth.contains(movedLine)) << fourth.screenText();
    auto after = files();
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"RESULT.CUT", headingBlock},
                                                         {"RESULT.FIN", finished},
                                                         {"RESULT.OLD", finished},
                                                         {"RESULT.TXT", list},
                                                         {"RULES.TIE", oneCriterion}}));
}

INSTANTIATE_TEST_SUITE_P(Ends, CutRuns,
                         ::testing::Values(Cut{"ctrlC", 0, 130}, Cut{"sigterm", SIGTERM, 128 + SIGTERM},
                                           Cut{"sighup", SIGHUP, 128 + SIGHUP}, Cut{"sigkill", SIGKILL, 0}),
                         [](const ::testing::TestParamInfo<Cut>& test) { return std::string(test.param.name); });

// ---- SIGKILL at any moment ----

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

using KilledRuns = InFolder;

// A run killed outright, at random moments and once in the middle of its copy, then a run that
// finishes: the list finished before them is RESULT.OLD (or the killed run finished one itself), a
// cut list is RESULT.CUT, and no list is lost.
TEST_F(KilledRuns, LoseNoListWhereverTheKillComes) {
    const std::string longList = listWithoutTies(64u << 20);
    const std::string earlier = "the list finished before\r\n";
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", longList);
    auto reset = [&] {
        for (const char* name : {"RESULT.FIN", "RESULT.OLD", "RESULT.CUT", "TIES.RUN"}) fs::remove(folder.path / name);
        writeFile(folder.path / "RESULT.FIN", earlier);
    };
    // How long a whole run takes here, so that the kills spread over all of it.
    reset();
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText("Finished.  New file is RESULT.FIN", 60000)) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(expectEnd(term, 0));
    const auto wholeRun = std::chrono::steady_clock::now() - started;

    std::mt19937 random(20261226);
    std::uniform_int_distribution<long long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(wholeRun).count());
    int cutInTheCopy = 0;
    for (int round = 0; round < 12; ++round) {
        reset();
        testsupport::PtySession killed;
        ASSERT_TRUE(killed.start(ties, {}, options()));
        if (round == 0) {
            // Once in the middle of the copy: as soon as the new list has begun.
            ASSERT_TRUE(killed.waitUntil([&] {
                std::uintmax_t out = sizeOf(folder.path / "RESULT.FIN");
                return (out > 0 && out != earlier.size()) || !killed.running();
            }, 60000));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        }
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.waitExit(20000));

        testsupport::PtySession next;
        ASSERT_TRUE(next.start(ties, {}, options()));
        ASSERT_TRUE(next.waitForText("Finished.  New file is RESULT.FIN", 60000)) << round << next.screenText();
        ASSERT_NO_FATAL_FAILURE(expectEnd(next, 0));
        auto after = files();
        ASSERT_EQ(after["RESULT.FIN"], longList) << round;
        const std::string old = after["RESULT.OLD"];
        // The killed run may have finished its list before the kill came: then that is the last.
        EXPECT_TRUE(old == earlier || old == longList) << round << ": RESULT.OLD of " << old.size() << " bytes";
        if (old == longList) {
            EXPECT_EQ(after.count("RESULT.CUT"), 0u) << round;
        }
        if (after.count("RESULT.CUT") != 0) {
            const std::string& cut = after["RESULT.CUT"];
            EXPECT_TRUE(longList.starts_with(cut)) << round << ": a cut list of " << cut.size() << " bytes";
            EXPECT_TRUE(next.contains(movedLine)) << round;
            if (!cut.empty() && cut.size() < longList.size()) ++cutInTheCopy;
        }
        EXPECT_EQ(after.count("TIES.RUN"), 0u) << round;
        EXPECT_EQ(after.size(), 4u + after.count("RESULT.CUT")) << round;
    }
    EXPECT_GE(cutInTheCopy, 1);
}

// ---- one run per folder ----

using TwoRunsAtOnce = InFolder;

TEST_F(TwoRunsAtOnce, TheSecondEndsBeforeAnythingChanges) {
    const std::string earlier = "yesterday's list\r\n";
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RESULT.FIN", earlier);
    ASSERT_NO_FATAL_FAILURE(startAtTheTie(term));
    const auto whileTheFirstWaits = files();

    testsupport::PtySession second;
    ASSERT_TRUE(second.start(ties, {}, options()));
    ASSERT_TRUE(second.waitForText("***Error: Another ties is running in this folder!")) << second.screenText();
    ASSERT_NO_FATAL_FAILURE(expectEnd(second, 1));
    EXPECT_FALSE(second.contains("Criterion #")) << second.screenText();
    EXPECT_EQ(files(), whileTheFirstWaits);

    term.send(testsupport::keyDown);
    dialog::typeScoresAndAccept(term, {"7"});
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    EXPECT_EQ(readFile(folder.path / "RESULT.OLD"), earlier);
    EXPECT_EQ(files().count("TIES.RUN"), 0u);
}

// ---- both spellings ----

using BothSpellings = InFolder;

TEST_F(BothSpellings, AreRefusedBeforeAnythingChanges) {
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RESULT.FIN", "one list\r\n");
    writeFile(folder.path / "result.fin", "another list\r\n");
    const auto before = files();
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText("***Error: RESULT.FIN and result.fin are both here: keep one")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(expectEnd(term, 1));
    EXPECT_EQ(files(), before);
}

// ---- a folder that cannot be listed ----

using UnlistableFolder = InFolder;

// Mode 0333, run as a user whom the mode binds: the files are found by their names, the tie is
// settled and the earlier list kept.
TEST_F(UnlistableFolder, StillHasItsFiles) {
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "result.fin", "the finished list\r\n");
    testsupport::PtyOptions chosen = options();
    testsupport::ScratchFolder tool("ties_tool");
    const std::string program = testsupport::asModeBoundUser(ties, chosen, tool);
    ASSERT_NE(program, "");
    ASSERT_EQ(::chmod(folder.path.c_str(), 0333), 0);
    ASSERT_TRUE(term.start(program, {}, chosen));
    ASSERT_TRUE(term.waitForText("  1 Mia Kross          594:      0")) << term.screenText();
    EXPECT_FALSE(term.contains("Can't find")) << term.screenText();
    term.send(testsupport::keyDown);
    dialog::typeScoresAndAccept(term, {"7"});
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    ::chmod(folder.path.c_str(), 0700);
    auto after = files();
    EXPECT_EQ(after["RESULT.OLD"], "the finished list\r\n");
    EXPECT_NE(after["RESULT.FIN"].find("Inner tens   7"), std::string::npos) << after["RESULT.FIN"];
    EXPECT_EQ(after.size(), 4u);
}

} // namespace
