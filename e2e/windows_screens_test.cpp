// The Windows build (build-windows/*.exe) as a Windows user runs it, under Debian's Wine: each test has
// a Wine prefix of its own and runs the program in a pane of its own tmux server, as the Linux build
// runs in one beside it. Wine draws the console itself, so the bytes differ from the Linux build's;
// the cells, glyph and colour, must not. Where Wine cannot start, the tests fail: they never skip.
// This file: the screens, the keys, the start's refusals and the release.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/windows_session.h"
#include "platform/version.h"
#include "testsupport/poll.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/wine_prefix.h"

namespace {

using namespace windowstest;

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

// A console smaller than the screen gets the Linux build's notice instead of the title, and Ctrl+C
// ends the run from there with 130. Wine gives the console's size at the start but reports no later
// change of it, so the notice going away once the window is large enough is not tried here.
TEST(WindowsSmallConsole, ShowsTheLinuxBuildsNoticeAndCtrlCEndsIt) {
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::TmuxPane windowsPane(20, 70);
    testsupport::TmuxPane linuxPane(20, 70);
    ASSERT_TRUE(windowsPane.start(wine.command(windowsVorlanx)));
    ASSERT_TRUE(linuxPane.start("env LC_ALL=C.UTF-8 " + linuxVorlanx));
    for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane})
        ASSERT_TRUE(pane->waitForText("Please make the window larger.", firstScreenMs)) << pane->screenText();
    EXPECT_EQ(windowsPane.screenText(), linuxPane.screenText());
    EXPECT_NE(windowsPane.screenText().find("this window has 70 columns and 20 rows."), std::string::npos)
        << windowsPane.screenText();
    for (testsupport::TmuxPane* pane : {&windowsPane, &linuxPane}) {
        pane->sendKey("C-c");
        ASSERT_TRUE(pane->waitForExit()) << pane->screenText();
        EXPECT_EQ(pane->exitStatus(), 130) << (pane == &windowsPane ? "Windows" : "Linux") << " build";
    }
}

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
     "vorlanx: -P nosuchq: Windows knows no printer of that name (Settings, Printers & scanners lists the printers; a "
     "path such as .\\card.txt keeps the card in a file)"},
    {"MissingFolder", {"-P", "Z:\\no such folder\\card.txt"}, 2,
     "vorlanx: -P Z:\\no such folder\\card.txt: the folder Z:\\no such folder does not exist"},
    {"UnknownOption", {"--bogus"}, 2, "vorlanx: unknown option '--bogus'; try 'vorlanx --help'"},
    {"NoConsole", {}, 1, "vorlanx: this program needs a console window (Windows Terminal or the console)"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsStart, ::testing::ValuesIn(startCases),
                         [](const ::testing::TestParamInfo<StartCase>& test) { return std::string(test.param.name); });

// A command's standard output, run to its end outside any terminal.
std::string outputOf(const std::vector<std::string>& words, const std::string& workDir = "/") {
    std::vector<std::string> all = {"-c", "cd " + testsupport::shellQuoted(workDir) + " && exec \"$@\"", "sh"};
    all.insert(all.end(), words.begin(), words.end());
    return testsupport::runWithoutTerminal("/bin/sh", all, 60000).out;
}

// The release as a Windows user gets it: unzipped, its folder holds the programs, which need no DLL
// but Windows' own, and its texts in CR LF; both programs run from there.
TEST(WindowsRelease, TheUnzippedReleaseHoldsItsFilesAndRuns) {
    testsupport::ScratchFolder unpacked("windows_release");
    const std::string zip = WINDOWS_BUILD_DIR "/vorlanx-" PROGRAM_VERSION "-windows-x64.zip";
    outputOf({"cmake", "-E", "tar", "xf", zip}, unpacked.path.string());
    const std::filesystem::path folder = unpacked.path / ("vorlanx-" PROGRAM_VERSION "-windows-x64");
    for (const char* name : {"vorlanx.exe", "ties.exe", "README.txt", "LICENSE.txt", "vorlanx.html", "ties.html",
                             "examples/RESULT.TXT", "examples/RULES.TIE"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
    for (const char* text : {"README.txt", "LICENSE.txt"}) {
        const std::string bytes = testsupport::readFile(folder / text);
        EXPECT_FALSE(bytes.empty()) << text;
        for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << text << ": a line without CR at byte " << at;
    }
    EXPECT_NE(testsupport::readFile(folder / "README.txt").find("Office Printer"), std::string::npos);
    // The pages are the Windows forms (windows_commandline_test.cpp reads their words).
    for (const char* page : {"vorlanx.html", "ties.html"})
        EXPECT_NE(testsupport::readFile(folder / page).find("Windows Terminal"), std::string::npos) << page;
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    // Windows' own libraries only: nothing of MinGW's beside either program.
    struct Program {
        const char* name;
        std::vector<std::string> dlls;
    };
    const Program programs[] = {{"vorlanx", {"GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "WINSPOOL.DRV"}},
                                {"ties", {"KERNEL32.dll", "msvcrt.dll"}}};
    for (const Program& program : programs) {
        const std::string exe = (folder / (std::string(program.name) + ".exe")).string();
        const std::string imports = outputOf({"x86_64-w64-mingw32-objdump", "-p", exe});
        std::vector<std::string> dlls;
        for (std::size_t at = imports.find("DLL Name: "); at != std::string::npos; at = imports.find("DLL Name: ", at + 1))
            dlls.push_back(imports.substr(at + 10, imports.find('\n', at) - at - 10));
        EXPECT_EQ(dlls, program.dlls) << imports;
        std::string out;
        EXPECT_EQ(wine.run(exe, {"-V"}, &out), 0) << program.name;
        EXPECT_EQ(out, std::string(program.name) + " " PROGRAM_VERSION "\r\n");
    }
}

} // namespace
