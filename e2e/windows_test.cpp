// The Windows build (build-windows/*.exe) as a Windows user runs it, under Debian's Wine: each test has
// a Wine prefix of its own and runs the program in a pane of its own tmux server, as the Linux build
// runs in one beside it. Wine draws the console itself, so the bytes differ from the Linux build's;
// the cells, glyph and colour, must not. The printing tests reach a queue of the private CUPS
// scheduler through Wine's spooler. Where Wine cannot start, the tests fail: they never skip.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version.h"
#include "testsupport/calculatordialog.h"
#include "testsupport/cups_scheduler.h"
#include "testsupport/poll.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tmux_pane.h"
#include "testsupport/wine_prefix.h"
#include "testsupport/workedcard.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string linuxVorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string windowsVorlanx = WINDOWS_BUILD_DIR "/vorlanx.exe";

const std::string workedCard = testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards.");
const std::string cardTitle = "vorlanx load card: 30-06";

// Wine's first start in a fresh prefix takes a few seconds more than any later one.
constexpr int firstScreenMs = 30000;

// Wine's console shows its default attribute, white on black, in the terminal's own colours, where
// the Linux build names them: both count as white on black here.
testsupport::PaneScreen consoleColours(testsupport::PaneScreen screen) {
    for (auto& row : screen.rows)
        for (testsupport::PaneCell& cell : row) {
            if (cell.foreground < 0) cell.foreground = 7;
            if (cell.background < 0) cell.background = 0;
        }
    return screen;
}

// The failure report's key wait empties the keyboard first, so a key sent too early is lost: the
// key goes again until the program has ended.
bool pressKeyUntilEnd(testsupport::TmuxPane& pane) {
    return testsupport::pollFor(
        [&] {
            pane.send("x");
            return pane.waitForExit(250);
        },
        10000);
}

// The two builds side by side: each step is taken in both panes, and the screens then compared.
struct SideBySide : ::testing::Test {
    testsupport::WinePrefix wine;
    testsupport::TmuxPane windowsPane;
    testsupport::TmuxPane linuxPane;

    void SetUp() override { ASSERT_TRUE(wine.made()) << wine.why(); }

    void startBoth() {
        ASSERT_TRUE(windowsPane.start(wine.command(windowsVorlanx)));
        ASSERT_TRUE(linuxPane.start("env LC_ALL=C.UTF-8 " + linuxVorlanx));
        for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane})
            ASSERT_TRUE(pane->waitForText(dialog::instructionsQuestion, firstScreenMs)) << pane->screenText();
    }

    // Wine draws its console a moment after the program writes it, row by row: the screens are
    // compared until they agree or the time is up.
    void expectSameScreens(std::string_view step) {
        std::string difference;
        testsupport::pollFor(
            [&] {
                difference = consoleColours(windowsPane.cells()).firstDifference(consoleColours(linuxPane.cells()));
                return difference.empty();
            },
            5000);
        EXPECT_EQ(difference, "") << step << "\nWindows build:\n" << windowsPane.screenText() << "\nLinux build:\n"
                                  << linuxPane.screenText();
    }
};

// Each step of the worked example, from the title to the end, as in the calculator's own tests.
TEST_F(SideBySide, TheWorkedExampleShowsTheLinuxBuildsScreensCellForCell) {
    ASSERT_NO_FATAL_FAILURE(startBoth());
    expectSameScreens("the title");
    struct Step {
        const char* name;
        void (*take)(testsupport::TmuxPane&);
    };
    const Step steps[] = {
        {"the data-entry screen", [](testsupport::TmuxPane& pane) { dialog::skipInstructions(pane); }},
        {"the type menu", [](testsupport::TmuxPane& pane) { dialog::enterWorkedExample(pane); }},
        {"the chart", [](testsupport::TmuxPane& pane) { dialog::furnishCoefficient(pane); }},
        {"the next bullet's question",
         [](testsupport::TmuxPane& pane) {
             pane.send("N\r");
             ASSERT_TRUE(pane.waitForText(dialog::anotherBulletQuestion)) << pane.screenText();
         }},
        {"the end",
         [](testsupport::TmuxPane& pane) {
             pane.send("N\r");
             ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
         }},
    };
    for (const Step& step : steps) {
        for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) ASSERT_NO_FATAL_FAILURE(step.take(*pane)) << step.name;
        expectSameScreens(step.name);
    }
    EXPECT_EQ(windowsPane.exitStatus(), 0);
}

// Ctrl+C is the break key at a prompt, and the console comes back as it was: the last screen and the
// shell's line after it are the Linux build's, in the terminal's own colours.
TEST_F(SideBySide, CtrlCAtAPromptBreaksAndEndsWith130GivingTheConsoleBack) {
    ASSERT_NO_FATAL_FAILURE(startBoth());
    for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) {
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*pane));
        pane->send("30");
        ASSERT_TRUE(pane->waitForText("CARTRIDGE  30")) << pane->screenText();
        pane->sendKey("C-c");
        ASSERT_TRUE(pane->waitForText("Hit any key to return to system")) << pane->screenText();
    }
    expectSameScreens("the break");
    for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane})
        ASSERT_TRUE(pressKeyUntilEnd(*pane)) << (pane == &windowsPane ? "Windows" : "Linux") << " build:\n" << pane->screenText();
    EXPECT_EQ(windowsPane.exitStatus(), 130);
    expectSameScreens("after the end");
}

// A command's standard output, run to its end outside any terminal.
std::string outputOf(const std::vector<std::string>& words, const std::string& workDir = "/") {
    std::vector<std::string> all = {"-c", "cd " + testsupport::shellQuoted(workDir) + " && exec \"$@\"", "sh"};
    all.insert(all.end(), words.begin(), words.end());
    return testsupport::runWithoutTerminal("/bin/sh", all, 60000).out;
}

// The release as a Windows user gets it: unzipped, its folder holds the programs, which need no DLL
// but Windows' own, and its texts in CR LF; the calculator runs from there.
TEST(WindowsRelease, TheUnzippedReleaseHoldsItsFilesAndRuns) {
    testsupport::ScratchFolder unpacked("windows_release");
    const std::string zip = WINDOWS_BUILD_DIR "/vorlanx-" PROGRAM_VERSION "-windows-x64.zip";
    outputOf({"cmake", "-E", "tar", "xf", zip}, unpacked.path.string());
    const std::filesystem::path folder = unpacked.path / ("vorlanx-" PROGRAM_VERSION "-windows-x64");
    for (const char* name : {"vorlanx.exe", "README.txt", "LICENSE.txt", "vorlanx.html", "ties.html",
                             "examples/RESULT.TXT", "examples/RULES.TIE"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
    for (const char* text : {"README.txt", "LICENSE.txt"}) {
        const std::string bytes = testsupport::readFile(folder / text);
        EXPECT_FALSE(bytes.empty()) << text;
        for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << text << ": a line without CR at byte " << at;
    }
    EXPECT_NE(testsupport::readFile(folder / "README.txt").find("Office Printer"), std::string::npos);
    for (const char* page : {"vorlanx.html", "ties.html"})
        EXPECT_NE(testsupport::readFile(folder / page).find("<b>On Windows</b>"), std::string::npos) << page;
    // Windows' own libraries only: nothing of MinGW's beside the program.
    const std::string imports = outputOf({"x86_64-w64-mingw32-objdump", "-p", (folder / "vorlanx.exe").string()});
    std::vector<std::string> dlls;
    for (std::size_t at = imports.find("DLL Name: "); at != std::string::npos; at = imports.find("DLL Name: ", at + 1))
        dlls.push_back(imports.substr(at + 10, imports.find('\n', at) - at - 10));
    EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll", "WINSPOOL.DRV"})) << imports;
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    std::string out;
    EXPECT_EQ(wine.run((folder / "vorlanx.exe").string(), {"-V"}, &out), 0);
    EXPECT_EQ(out, "vorlanx " PROGRAM_VERSION "\r\n");
}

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
    ASSERT_TRUE(holder.waitForText("taken", firstScreenMs)) << holder.screenText();
    std::string out;
    EXPECT_EQ(wine.run(FOLDER_PROBE, {"lock", "TIES.RUN", "0"}, &out, work.path.string()), 0) << out;
    EXPECT_EQ(out, "heldByAnother \r\n");
    EXPECT_EQ(work.read("TIES.RUN"), "held by the probe");
}

// The platform's file copy on Windows: a stretch at its place onto the target's end (the source's
// own position left where it was, at 3), one that runs past the source's end, and a whole file
// copied behind on the copy's thread, handed over in steps. Larger than one step of the copy.
struct CopyCase {
    const char* name;
    std::vector<std::string> args;
    std::string printed;
    std::size_t from; // the stretch of the source that must be the target
    std::size_t size;
};
void PrintTo(const CopyCase& copyCase, std::ostream* out) { *out << copyCase.name; }

class WindowsFileCopy : public ::testing::TestWithParam<CopyCase> {};

constexpr std::size_t sourceSize = 3000000;

TEST_P(WindowsFileCopy, TheTargetGetsTheStretchByteForByte) {
    const CopyCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_copy");
    std::string source(sourceSize, '\0');
    for (std::size_t at = 0; at < source.size(); ++at) source[at] = static_cast<char>((at * 7919) >> 5);
    ASSERT_TRUE(work.write("source.bin", source));
    std::string out;
    EXPECT_EQ(wine.run(FOLDER_PROBE, c.args, &out, work.path.string()), 0) << out;
    EXPECT_EQ(out, c.printed + "\r\n");
    EXPECT_TRUE(work.read("target.bin") == source.substr(c.from, c.size)) << "the target is not the stretch";
}

const CopyCase copyCases[] = {
    {"AStretchAtItsPlace", {"copy", "source.bin", "1000", "700000", "target.bin"}, "700000 done 3", 1000, 700000},
    {"AStretchPastTheEnd", {"copy", "source.bin", "2999000", "5000", "target.bin"}, "1000 sourceEnded 3", 2999000, 1000},
    {"TheWholeFileCopiedBehind", {"behind", "source.bin", "target.bin", "300000"}, "3000000 done", 0, sourceSize},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsFileCopy, ::testing::ValuesIn(copyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& test) { return std::string(test.param.name); });

// Keys as a Windows console hands them over (key records, not bytes): editing keys, an accented
// letter, a character the PC lacks (the bell, nothing shown), a function key, and a pasted line set
// with CR LF line ends, one entry per line, all as the Linux build takes them.
TEST_F(SideBySide, KeysAndAPastedLineSetGiveTheLinuxBuildsScreens) {
    ASSERT_NO_FATAL_FAILURE(startBoth());
    struct Step {
        const char* name;
        std::vector<std::string> keys; // tmux key names, or text after "text:"
        std::string_view waitFor;
    };
    const Step steps[] = {
        {"the data-entry screen", {"text:N\r"}, dialog::cartridgePrompt},
        {"editing keys", {"text:3006", "Left", "Left", "text:-", "Insert", "text:0", "Home", "Right", "End"}, "30-06"},
        {"an accent and a lacking character", {"text:é€x"}, "x"},
        {"a function key", {"F1", "text:y"}, "y"},
        {"erased with Esc", {"Escape", "text:30-06"}, "CARTRIDGE  30-06"},
    };
    for (const Step& step : steps) {
        for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) {
            for (const std::string& key : step.keys) {
                if (key.starts_with("text:")) pane->send(key.substr(5));
                else pane->sendKey(key);
            }
            ASSERT_TRUE(pane->waitForText(step.waitFor)) << step.name << "\n" << pane->screenText();
        }
        expectSameScreens(step.name);
    }
    std::string lines = "\r";
    for (std::size_t at = 1; at < dialog::entryCount; ++at) lines += std::string(dialog::workedEntries[at]) + "\r\n";
    for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) {
        ASSERT_TRUE(pane->paste(lines));
        ASSERT_TRUE(pane->waitForText(dialog::typeMenuLastChoice)) << pane->screenText();
    }
    expectSameScreens("the pasted line set");
}

// The whole worked example to the printer's key, and its end.
void printWorkedCard(testsupport::TmuxPane& pane) {
    ASSERT_TRUE(pane.waitForText(dialog::instructionsQuestion, firstScreenMs)) << pane.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::enterLoadDetails(pane));
    pane.send(" ");
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(pane, "N"));
    ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
    EXPECT_EQ(pane.exitStatus(), 0) << pane.screenText();
}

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

// What the start refuses before it takes the console: one line on standard error and the status, as
// on Linux. Run outside any terminal, so the last case has no console at all.
struct StartCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string line; // without its line end
};
void PrintTo(const StartCase& startCase, std::ostream* out) { *out << startCase.name; }

class WindowsStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(WindowsStart, RefusesWithOneLineAndItsStatus) {
    const StartCase& c = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    std::string out;
    EXPECT_EQ(wine.run(windowsVorlanx, c.args, &out), c.status) << out;
    // Standard error is a text stream on Windows: its line ends in CR LF.
    EXPECT_EQ(out, c.line + "\r\n");
}

const StartCase startCases[] = {
    {"UnknownPrinter", {"-P", "nosuchq"}, 2,
     "vorlanx: -P nosuchq: CUPS knows no printer of that name (\"lpstat -p\" lists the printers; a path such as "
     "./card.txt keeps the card in a file)"},
    {"MissingFolder", {"-P", "Z:\\no such folder\\card.txt"}, 2,
     "vorlanx: -P Z:\\no such folder\\card.txt: the folder Z:\\no such folder does not exist"},
    {"UnknownOption", {"--bogus"}, 2, "vorlanx: unknown option '--bogus'; try 'vorlanx --help'"},
    {"NoConsole", {}, 1, "vorlanx: this program needs a console window (Windows Terminal or the console)"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsStart, ::testing::ValuesIn(startCases),
                         [](const ::testing::TestParamInfo<StartCase>& test) { return std::string(test.param.name); });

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
