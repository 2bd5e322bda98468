// The tie tool's files when the run is unlucky, on a real terminal: a size limit or a full disk under
// RULES.TIE and RESULT.FIN, a list changed by another program during the run, and a list that is
// also the finished list through a link.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "testsupport/infolder.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tiesdialog.h"

namespace {

namespace dialog = testsupport::tiesdialog;

using dialog::listWithoutTies;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

const std::string ties = E2E_BUILD_DIR "/ties";
const std::string oneCriterion = "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n";

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

void expectRestored(const testsupport::PtySession& term) {
    EXPECT_EQ(term.termiosChanges(), "");
    EXPECT_TRUE(term.cursorVisible());
}

// The tool started with its files limited to `bytes` (ulimit -f): the child inherits the soft limit,
// which this process takes back at once.
bool startWithFileLimit(testsupport::PtySession& term, const testsupport::PtyOptions& options, rlim_t bytes) {
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return false;
    bool started = term.start(ties, {}, options);
    ::setrlimit(RLIMIT_FSIZE, &before);
    return started;
}

// Defines one criterion and saves it, with a parameters line, as far as the save goes.
void defineOneCriterion(testsupport::PtySession& term) {
    ASSERT_NO_FATAL_FAILURE(dialog::defineCriteria(term, {{"Inner tens ___", 'h'}}));
    ASSERT_NO_FATAL_FAILURE(dialog::saveCriteria(term, 1, 1, "300 m prone, 60 shots, final round of the club championship"));
}

void expectWriteFailure(testsupport::PtySession& term) {
    ASSERT_TRUE(term.waitForText("***Error: Unable to write to this disk!", 10000)) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
    expectRestored(term);
    EXPECT_FALSE(term.contains("Finished."));
}

using testsupport::InFolder;

// ---- a size limit ----

using FileSizeLimit = InFolder;

TEST_F(FileSizeLimit, UnderTheRulesFileLeavesNoRulesFile) {
    const std::string list = listWithoutTies(2000);
    writeFile(folder.path / "RESULT.TXT", list);
    // The parameters line fits; the criterion lines do not.
    ASSERT_TRUE(startWithFileLimit(term, options(), 80));
    ASSERT_NO_FATAL_FAILURE(defineOneCriterion(term));
    ASSERT_NO_FATAL_FAILURE(expectWriteFailure(term));
    EXPECT_EQ(namesIn(folder.path), (std::set<std::string>{"RESULT.TXT"}));
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

TEST_F(FileSizeLimit, UnderTheFinishedListIsAWriteErrorNotASignal) {
    const std::string list = listWithoutTies(300000);
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    ASSERT_TRUE(startWithFileLimit(term, options(), 100000));
    ASSERT_NO_FATAL_FAILURE(expectWriteFailure(term));
    EXPECT_EQ(term.termSignal(), 0);
    const std::string finished = readFile(folder.path / "RESULT.FIN");
    EXPECT_LE(finished.size(), 100000u);
    EXPECT_GT(finished.size(), 90000u);
    EXPECT_EQ(finished, list.substr(0, finished.size()));
    // Whole blocks only: the last one ends with the blank line that closes it.
    EXPECT_EQ(finished.substr(finished.size() - 4), "\r\n\r\n");
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

// ---- a full disk ----

// A small tmpfs of its own, filled up so that nothing more fits; only where this process may mount one.
struct FullTmpfs : InFolder {
    testsupport::SmallTmpfs disk;

    void SetUp() override {
        const std::string notMounted = disk.mountOver(folder.path);
        if (!notMounted.empty()) GTEST_SKIP() << notMounted;
    }

    // Takes up every byte still free.
    void fillUp() {
        std::FILE* filler = std::fopen((folder.path / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const std::string block(512, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (std::fputc('f', filler) != EOF) {
        }
        std::fclose(filler);
    }
};

TEST_F(FullTmpfs, UnderTheRulesFileLeavesNoRulesFile) {
    const std::string list = listWithoutTies(2000);
    writeFile(folder.path / "RESULT.TXT", list);
    ASSERT_EQ(readFile(folder.path / "RESULT.TXT"), list) << "the list itself did not fit";
    ASSERT_NO_FATAL_FAILURE(fillUp());
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_NO_FATAL_FAILURE(defineOneCriterion(term));
    ASSERT_NO_FATAL_FAILURE(expectWriteFailure(term));
    EXPECT_EQ(namesIn(folder.path), (std::set<std::string>{"RESULT.TXT", "filler"}));
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

TEST_F(FullTmpfs, UnderTheFinishedListKeepsWhatWasWrittenAndSaysSo) {
    const std::string list = listWithoutTies(40000);
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    ASSERT_EQ(readFile(folder.path / "RESULT.TXT"), list) << "the list itself did not fit";
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_NO_FATAL_FAILURE(expectWriteFailure(term));
    const std::string finished = readFile(folder.path / "RESULT.FIN");
    EXPECT_LT(finished.size(), list.size());
    EXPECT_EQ(finished, list.substr(0, finished.size()));
    EXPECT_TRUE(finished.empty() || finished.substr(finished.size() - 4) == "\r\n\r\n");
    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
}

// ---- the list changed during the run ----

// How another program changes RESULT.TXT while the tool waits in a dialog: the list's start, the tie
// and what follows it are given; the change gets the file's path and what followed the tie.
struct ChangeCase {
    const char* name;
    std::size_t bytesAfterTie;
    void (*change)(const fs::path& list, std::size_t beforeAfter, const std::string& after);
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

// The same bytes with other names in them: a later export of the same size.
std::string laterVersion(std::string text) {
    for (std::size_t at = 0; (at = text.find("Northfield", at)) != std::string::npos; at += 10) text.replace(at, 10, "Southfield");
    return text;
}

void rewriteInPlace(const fs::path& list, std::size_t beforeAfter, const std::string& after) {
    std::fstream file(list, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(beforeAfter));
    file << laterVersion(after);
}

const ChangeCase changeCases[] = {
    {"emptied", 4000000, [](const fs::path& list, std::size_t, const std::string&) { fs::resize_file(list, 0); }},
    {"cutInsideALineRightAfterTheTie", 4000000,
     [](const fs::path& list, std::size_t beforeAfter, const std::string&) { fs::resize_file(list, beforeAfter + 1017); }},
    {"cutPastWhatOneReadBrings", 4000000,
     [](const fs::path& list, std::size_t beforeAfter, const std::string&) { fs::resize_file(list, beforeAfter + 2500017); }},
    {"lengthened", 4000000,
     [](const fs::path& list, std::size_t, const std::string&) {
         std::ofstream(list, std::ios::app | std::ios::binary) << "  1 Late Entry         590\r\n";
     }},
    {"rewrittenInPlaceAtTheSameSize", 4000000, rewriteInPlace},
    // Read whole before the dialog: only the look at the end can see the change.
    {"rewrittenInPlaceWhenAllWasRead", 3000, rewriteInPlace},
    {"replacedByANewFile", 4000000,
     [](const fs::path& list, std::size_t, const std::string&) {
         const std::string text = laterVersion(readFile(list));
         writeFile(list.parent_path() / "export.tmp", text);
         fs::rename(list.parent_path() / "export.tmp", list);
     }},
};

class ListChanged : public InFolder, public ::testing::WithParamInterface<ChangeCase> {};

// The tool reports the change instead of finishing, and what it wrote is the list as it was read:
// its start, the tie settled, and at most whole blocks of what it had read after the tie, never a
// line of the later version.
TEST_P(ListChanged, EndsTheRunWithTheChangeAndKeepsOnlyWholeBlocksOfTheListAsRead) {
    const std::string before = listWithoutTies(1500000);
    const std::string tie = "  1 Tom Hale           594\r\n  1 Mia Kross          594\r\n\r\n";
    const std::string settled = "  1 Mia Kross          594 Inner tens   7\r\n  2 Tom Hale           594 Inner tens   0\r\n\r\n";
    const std::string after = listWithoutTies(GetParam().bytesAfterTie);
    const fs::path listPath = folder.path / "RESULT.TXT";
    writeFile(listPath, before + tie + after);
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText("  1 Mia Kross          594:      0", 10000)) << term.screenText();
    GetParam().change(listPath, before.size() + tie.size(), after);
    // Tom's score stays 0; Mia's is 7.
    term.send(testsupport::keyDown);
    dialog::typeScoresAndAccept(term, {"7"});
    ASSERT_TRUE(term.waitForText("***Error: RESULT.TXT changed while it was read!", 10000)) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
    expectRestored(term);
    EXPECT_FALSE(term.contains("Finished."));
    const std::string finished = readFile(folder.path / "RESULT.FIN");
    ASSERT_GE(finished.size(), before.size() + settled.size());
    EXPECT_TRUE(finished.compare(0, before.size() + settled.size(), before + settled) == 0);
    std::string rest = finished.substr(before.size() + settled.size());
    EXPECT_TRUE(after.compare(0, rest.size(), rest) == 0) << "not the list as it was read";
    EXPECT_EQ(finished.find("Southfield"), std::string::npos);
    if (!rest.empty()) {
        EXPECT_EQ(rest.substr(rest.size() - 4), "\r\n\r\n") << "a block cut short";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ListChanged, ::testing::ValuesIn(changeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& change) { return std::string(change.param.name); });

// ---- a signal while the list is copied ----

// A signal at one moment of a run over a long list: once RESULT.FIN holds that share of it.
struct SignalMoment {
    const char* name;
    int signalNumber;
    int percent;
};

void PrintTo(const SignalMoment& moment, std::ostream* out) { *out << moment.name; }

class SignalWhileCopying : public InFolder, public ::testing::WithParamInterface<SignalMoment> {
protected:
    // Several hundred megabytes of blocks without ties, ending on a whole block; made once for all.
    static const std::string& longList() {
        static const std::string list = [] {
            std::string made = listWithoutTies(300000000);
            made.resize(made.rfind("\r\n\r\n") + 4);
            return made;
        }();
        return list;
    }
};

// However far the copy is when the signal comes, RESULT.FIN keeps every block it held then, less at
// most the one being written, and ends on a whole block of the list.
TEST_P(SignalWhileCopying, KeepsEveryBlockTheFinishedListHeldWhenItCame) {
    const SignalMoment& moment = GetParam();
    const std::string& list = longList();
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    ASSERT_TRUE(term.start(ties, {}, options()));
    const fs::path finishedPath = folder.path / "RESULT.FIN";
    const std::uintmax_t wanted = std::max<std::uintmax_t>(1, list.size() / 100 * static_cast<std::uintmax_t>(moment.percent));
    std::uintmax_t held = 0;
    auto filledSoFar = [&] {
        std::error_code error;
        std::uintmax_t size = fs::file_size(finishedPath, error);
        held = error ? 0 : size;
        return held >= wanted;
    };
    ASSERT_TRUE(term.waitUntil(filledSoFar, 60000)) << term.screenText();
    // What the file held when the signal came: at least what it held just before.
    filledSoFar();
    term.signal(moment.signalNumber);
    ASSERT_TRUE(term.waitExit(60000));
    expectRestored(term);
    const std::string finished = readFile(finishedPath);
    EXPECT_TRUE(list.compare(0, finished.size(), finished) == 0) << "not the list's start";
    if (term.exitedWith(0)) {
        // Finished before the signal came: the whole list.
        EXPECT_EQ(finished.size(), list.size());
        return;
    }
    EXPECT_EQ(term.termSignal(), moment.signalNumber) << term.exitDescription();
    const std::size_t lastWholeHeld = held < 4 ? 0 : list.rfind("\r\n\r\n", static_cast<std::size_t>(held) - 4);
    const std::size_t keptAtLeast = held < 4 || lastWholeHeld == std::string::npos ? 0 : lastWholeHeld + 4;
    EXPECT_GE(finished.size(), keptAtLeast) << "held " << held << " bytes when the signal came";
    if (!finished.empty()) {
        ASSERT_GE(finished.size(), 4u);
        EXPECT_EQ(finished.substr(finished.size() - 4), "\r\n\r\n") << "ends in the middle of a block";
    }
}

const SignalMoment signalMoments[] = {
    {"termAtTheFirstBytes", SIGTERM, 0},  {"hangUpAtAFifth", SIGHUP, 20},     {"interruptAtTwoFifths", SIGINT, 40},
    {"termAtThreeFifths", SIGTERM, 60},   {"hangUpAtFourFifths", SIGHUP, 80}, {"interruptNearTheEnd", SIGINT, 95},
};

INSTANTIATE_TEST_SUITE_P(Moments, SignalWhileCopying, ::testing::ValuesIn(signalMoments),
                         [](const ::testing::TestParamInfo<SignalMoment>& moment) { return std::string(moment.param.name); });

// ---- the list and the finished list one file ----

using SameFile = InFolder;

TEST_F(SameFile, AListLinkedToTheFinishedListIsRefusedAndKept) {
    const std::string list = listWithoutTies(2000);
    writeFile(folder.path / "RESULT.FIN", list);
    writeFile(folder.path / "RULES.TIE", oneCriterion);
    ASSERT_EQ(::symlink("RESULT.FIN", (folder.path / "RESULT.TXT").c_str()), 0);
    ASSERT_TRUE(term.start(ties, {}, options()));
    ASSERT_TRUE(term.waitForText("***Error: RESULT.TXT and RESULT.FIN are the same file!")) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
    expectRestored(term);
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), list);
    EXPECT_TRUE(fs::is_symlink(folder.path / "RESULT.TXT"));
}

} // namespace
