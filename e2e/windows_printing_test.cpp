// The Windows build's load card under Wine: kept under each path form, and printed through Wine's
// spooler on queues of the private CUPS scheduler (CUPS_SERVER set when the prefix's server starts).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/windows_session.h"
#include "testsupport/cups_scheduler.h"
#include "testsupport/poll.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/wine_prefix.h"

namespace {

using namespace windowstest;

// A path in Windows' own forms, and the Unix one, keeps the card in a file (made there, lines in
// CR LF); the program runs in the folder `start` of the work folder.
struct CardFileCase {
    const char* name;
    const char* start; // under the work folder; made first
    std::string path;  // as given to -P; "{work}" stands for the work folder as Wine names it
    const char* file;  // where the card lands, under the work folder
};
void PrintTo(const CardFileCase& cardCase, std::ostream* out) { *out << cardCase.name; }

class WindowsCardFile : public ::testing::TestWithParam<CardFileCase> {};

TEST_P(WindowsCardFile, TheCardLandsInTheFileThePathNames) {
    const CardFileCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_card");
    std::filesystem::create_directories(work.path / c.start);
    // Wine's drive Z: is the root of the Linux tree.
    std::string workOnZ = "Z:" + work.path.string();
    for (char& at : workOnZ)
        if (at == '/') at = '\\';
    std::string path = c.path;
    if (const std::size_t at = path.find("{work}"); at != std::string::npos) path.replace(at, 6, workOnZ);
    testsupport::TmuxPane pane;
    ASSERT_TRUE(pane.start(wine.command(windowsVorlanx, {"-P", path}), (work.path / c.start).string()));
    ASSERT_NO_FATAL_FAILURE(printWorkedCard(pane));
    EXPECT_EQ(work.read(c.file), workedCard) << path;
}

const CardFileCase cardFileCases[] = {
    {"DotBackslash", ".", ".\\card.txt", "card.txt"},
    {"DotDotBackslash", "sub", "..\\card.txt", "card.txt"},
    {"DriveLetter", ".", "{work}\\cards.txt", "cards.txt"},
    {"UnixDotSlash", ".", "./card.txt", "card.txt"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsCardFile, ::testing::ValuesIn(cardFileCases),
                         [](const ::testing::TestParamInfo<CardFileCase>& test) { return std::string(test.param.name); });

// The card through Wine's spooler: the printer Windows has as its default (the scheduler's), or one
// named with -P, gets it as one job, byte for byte, and no other queue gets anything.
struct SpoolerCase {
    const char* name;
    std::vector<std::string> args;
    const char* receiving;
    const char* other;
};
void PrintTo(const SpoolerCase& spoolerCase, std::ostream* out) { *out << spoolerCase.name; }

class WindowsSpooler : public ::testing::TestWithParam<SpoolerCase> {};

TEST_P(WindowsSpooler, TheCardArrivesAsOneJobByteForByte) {
    const SpoolerCase& c = GetParam();
    ASSERT_TRUE(testsupport::CupsScheduler::canRun()) << "a private cupsd needs root: it runs its filters as lp";
    testsupport::CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.why();
    for (const char* queue : {"desk", "office"}) ASSERT_TRUE(cups.addQueue(queue));
    ASSERT_TRUE(cups.admin({"lpadmin", "-d", "desk"}));
    // The scheduler and its queues are there before Wine's server starts, which reads them.
    testsupport::WinePrefix wine(cups.clientEnvironment());
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::TmuxPane pane;
    ASSERT_TRUE(pane.start(wine.command(windowsVorlanx, c.args)));
    ASSERT_NO_FATAL_FAILURE(printWorkedCard(pane));
    ASSERT_TRUE(cups.waitForJobs(c.receiving, 1)) << testsupport::readFile(cups.folder + "/log/error_log");
    const std::vector<testsupport::CupsJob> jobs = cups.jobs(c.receiving);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, cardTitle);
    EXPECT_EQ(testsupport::readFile(cups.output(c.receiving)), workedCard);
    EXPECT_TRUE(cups.jobs(c.other).empty());
}

// A queue that takes no jobs: the report names the printer, R, F and any other key are offered as on
// Linux, and F keeps the card in card.txt of the current folder. (Wine's spooler gives a queue's
// state no words, and takes a job for a stopped queue, which CUPS holds.)
TEST(WindowsSpoolerRefusal, AQueueRejectingJobsIsReportedAndFKeepsTheCard) {
    ASSERT_TRUE(testsupport::CupsScheduler::canRun()) << "a private cupsd needs root: it runs its filters as lp";
    testsupport::CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.why();
    ASSERT_TRUE(cups.addQueue("office"));
    ASSERT_TRUE(cups.admin({"cupsreject", "office"}));
    testsupport::WinePrefix wine(cups.clientEnvironment());
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_refusal");
    testsupport::TmuxPane pane;
    ASSERT_TRUE(pane.start(wine.command(windowsVorlanx, {"-P", "office"}), work.path.string()));
    ASSERT_TRUE(pane.waitForText(dialog::instructionsQuestion, firstScreenMs)) << pane.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::enterLoadDetails(pane));
    pane.send(" ");
    ASSERT_TRUE(pane.waitForText("Device unavailable in printCard (office: the spooler took no job)", 20000))
        << pane.screenText();
    ASSERT_TRUE(pane.waitForText("Hit R to print the card again, F to keep it in card.txt of this folder,")) << pane.screenText();
    // The offer's key wait empties the keyboard first: F goes again until the card is kept.
    ASSERT_TRUE(testsupport::pollFor(
        [&] {
            pane.send("F");
            return pane.waitForText("The card is kept in", 250);
        },
        10000))
        << pane.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(pane, "N"));
    ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(work.read("card.txt"), workedCard);
    EXPECT_TRUE(cups.jobs("office").empty());
}

const SpoolerCase spoolerCases[] = {
    {"DefaultPrinter", {}, "desk", "office"},
    {"NamedWithP", {"-P", "office"}, "office", "desk"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsSpooler, ::testing::ValuesIn(spoolerCases),
                         [](const ::testing::TestParamInfo<SpoolerCase>& test) { return std::string(test.param.name); });


} // namespace
