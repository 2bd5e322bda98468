// Both programs inside the two terminal multiplexers, each started by the test on a socket or folder
// of its own (never the user's sessions): tmux read back through capture-pane, GNU screen through the
// terminal it is attached to. They pass a quick Esc and the next key in one read, keep their own idea
// of the colours, and translate the line-drawing set for the terminal outside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/calculatordialog.h"
#include "testsupport/poll.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string ties = E2E_BUILD_DIR "/ties";

// A command's standard output (and error), run to its end; status -1 when it could not run. The
// harness's own detached run does the work; env finds the command on the PATH.
struct Ran {
    int status = -1;
    std::string out;
};

Ran runCommand(const std::vector<std::string>& words) {
    testsupport::DetachedRun run = testsupport::runWithoutTerminal("/usr/bin/env", words, 60000);
    bool exited = run.finished && WIFEXITED(run.waitStatus);
    return {exited ? WEXITSTATUS(run.waitStatus) : -1, run.out + run.err};
}

bool installed(const char* program) { return runCommand({"sh", "-c", std::string("command -v ") + program}).status == 0; }

using testsupport::pollFor;

// The program's command line in the pane: the program, then its status once it ends, then a wait for
// a line, so the pane and its last screen stay for the test to read.
std::string paneCommand(const std::string& program, const std::string& env, const std::string& workDir = "/") {
    return "cd " + workDir + " && env " + env + " " + program + "; echo \"END $?\"; read line";
}

// A tmux server of the test's own, on a socket in a temporary folder, with no configuration.
struct Tmux {
    testsupport::ScratchFolder folder;
    std::string socket = (folder.path / "sock").string();

    ~Tmux() { tmux({"kill-server"}); }
    Ran tmux(std::vector<std::string> words) {
        // Run from inside someone's tmux, the test's server is still its own.
        words.insert(words.begin(), {"env", "-u", "TMUX", "tmux", "-S", socket, "-f", "/dev/null"});
        return runCommand(words);
    }
    bool start(const std::string& program, const std::string& env = "LC_ALL=C.UTF-8", const std::string& term = "",
               const std::string& workDir = "/") {
        std::string command = paneCommand(program, env + (term.empty() ? "" : " TERM=" + term), workDir);
        return tmux({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "sh", "-c", command}).status == 0;
    }
    // The pane's three operations carry the pty harness's names, so the calculator's dialog steps
    // serve both.
    std::string screenText(bool colours = false) {
        return tmux({"capture-pane", "-p", "-t", "t", colours ? "-e" : "-J"}).out;
    }
    bool waitForText(std::string_view text, int timeoutMs = 5000) {
        return pollFor([&] { return screenText().find(text) != std::string::npos; }, timeoutMs);
    }
    // Bytes as one write to the pane, as a quick typist's keys arrive.
    void send(std::string_view bytes) { tmux({"send-keys", "-t", "t", "-l", std::string(bytes)}); }
    // Text pasted from tmux's paste buffer as it stands: -r keeps its line ends, CR LF included.
    bool paste(std::string_view text) {
        const std::string file = folder.at("paste.txt");
        if (!testsupport::writeFile(file, text)) return false;
        return tmux({"load-buffer", "-b", "pasted", file}).status == 0 &&
               tmux({"paste-buffer", "-r", "-b", "pasted", "-t", "t"}).status == 0;
    }
    // Text pasted as tmux's own paste binding does it: -p puts the paste marks around it when the
    // program asked for them, and each LF becomes a CR, so CR LF arrives as CR CR.
    bool pasteAsTheBindingDoes(std::string_view text) {
        const std::string file = folder.at("paste.txt");
        if (!testsupport::writeFile(file, text)) return false;
        return tmux({"load-buffer", "-b", "pasted", file}).status == 0 &&
               tmux({"paste-buffer", "-p", "-b", "pasted", "-t", "t"}).status == 0;
    }
};

struct InTmux : ::testing::Test {
    Tmux mux;
    void SetUp() override {
        if (!installed("tmux")) GTEST_SKIP() << "tmux is missing (the suite installs it: make test-deps)";
    }
};

// tmux passes Esc and the next key in one read. With a letter that is Alt+letter, a key the entry does
// not take: nothing is erased or typed. With any other key it is Esc, which erases the entry, and the
// key typed into it.
TEST_F(InTmux, EscThenAKeyInOneReadIsAltLetterOrEscAndTheKey) {
    ASSERT_TRUE(mux.start(vorlanx));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    mux.send("30-06");
    ASSERT_TRUE(mux.waitForText("CARTRIDGE  30-06")) << mux.screenText();
    mux.send("\x1b" "x");
    mux.send("Z");
    ASSERT_TRUE(mux.waitForText("CARTRIDGE  30-06Z ")) << mux.screenText();
    mux.send("\x1b" "5");
    ASSERT_TRUE(mux.waitForText("CARTRIDGE  5 ")) << mux.screenText();
    EXPECT_EQ(mux.screenText().find("30-06"), std::string::npos) << mux.screenText();
}

// A line set pasted with CR LF line ends: each line end is one Enter, so every value lands in its
// own entry and the pass goes on to the type menu.
TEST_F(InTmux, APastedLineSetWithCrLfEndsFillsEachEntryOnce) {
    ASSERT_TRUE(mux.start(vorlanx));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    std::string lines;
    for (std::string_view entry : dialog::workedEntries) lines += std::string(entry) + "\r\n";
    ASSERT_TRUE(mux.paste(lines));
    ASSERT_TRUE(mux.waitForText(dialog::typeMenuLastChoice)) << mux.screenText();
    const std::string screen = mux.screenText();
    for (std::string_view shown : {"CARTRIDGE  30-06", "BULLET WEIGHT    150 Gr", "BULLET DIAMETER  .308 Inches",
                                   "MUZZLE VELOCITY 2900 Feet/Sec", "HEIGHT of SIGHT  1.5  Inches",
                                   "ZERO RANGE      200  Yards", "TARGET RANGE     300  Yards"})
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    EXPECT_EQ(screen.find("Redo from start"), std::string::npos) << screen;
    // The menu itself waits for its own Enter: nothing of the paste was left over for it.
    mux.send("8\r");
    ASSERT_TRUE(mux.waitForText(dialog::coefficientPrompt)) << mux.screenText();
}

// The same line set through tmux's paste binding (paste-buffer -p): the program asked for paste marks,
// so the CR CR that each CR LF has become inside them is one line end, and a Tab and a Ctrl+C pasted
// with the values are refused with the bell instead of typing blanks or breaking off the program.
// Each value lands in its own entry, and the type menu and the coefficient prompt get theirs from the
// same paste: the chart is the worked example's.
TEST_F(InTmux, APasteThroughTmuxsBindingFillsOneEntryPerLine) {
    ASSERT_TRUE(mux.start(vorlanx));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    std::string lines;
    for (std::string_view entry : dialog::workedEntries) lines += std::string(entry) + "\r\n";
    lines.insert(lines.find("150") + 3, "\t\x03");
    lines += "8\r\n.4\r\n";
    ASSERT_TRUE(mux.pasteAsTheBindingDoes(lines));
    ASSERT_TRUE(mux.waitForText(dialog::insertQuestion)) << mux.screenText();
    const std::string screen = mux.screenText();
    for (std::string_view shown : {"CARTRIDGE  30-06", "BULLET WEIGHT    150 Gr", "BULLET DIAMETER  .308 Inches",
                                   "MUZZLE VELOCITY 2900 Feet/Sec", "HEIGHT of SIGHT  1.5  Inches",
                                   "ZERO RANGE      200  Yards", "TARGET RANGE     300  Yards",
                                   "Velocity at 200 yards is 2454 fps and 2245 fps at 300 yards"})
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    EXPECT_EQ(screen.find("Redo from start"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("*Break*"), std::string::npos) << screen;
    // The paste left nothing over for the insert question: it waits for its own answer.
    mux.send("N\r");
    ASSERT_TRUE(mux.waitForText(dialog::anotherBulletQuestion)) << mux.screenText();
}

// After the exit clear nothing stands in the program's colours: the shell's line and the cleared rows
// are in the pane's own colours, so a light theme stays light.
TEST_F(InTmux, TheExitLeavesEveryCellInTheTerminalsOwnColours) {
    ASSERT_TRUE(mux.start(vorlanx));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    ASSERT_NO_FATAL_FAILURE(dialog::enterBlanks(mux));
    mux.send("\r");
    ASSERT_TRUE(mux.waitForText("END 0")) << mux.screenText();
    std::string coloured = mux.screenText(true);
    EXPECT_EQ(coloured.find("\x1b["), std::string::npos) << coloured;
    EXPECT_EQ(coloured.rfind("END 0", 0), 0u) << coloured; // the shell's line at the top left
}

// The tie tool's end: its last screen stays, and what comes after it is in the pane's own colours.
TEST_F(InTmux, AfterTheTieToolEndsTheShellWritesInItsOwnColours) {
    testsupport::ScratchFolder work;
    std::filesystem::copy_file(E2E_SOURCE_DIR "/examples/RESULT.TXT", work.path / "RESULT.TXT");
    ASSERT_TRUE(mux.start(ties, "LC_ALL=C.UTF-8", "", work.path.string()));
    ASSERT_TRUE(mux.waitForText(" q: Quit")) << mux.screenText();
    mux.send("q");
    ASSERT_TRUE(mux.waitForText("END ")) << mux.screenText();
    std::string coloured = mux.screenText(true);
    std::size_t end = coloured.find("END ");
    ASSERT_NE(end, std::string::npos);
    std::size_t lineStart = coloured.rfind('\n', end);
    std::string endLine = coloured.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    // tmux marks a line in the default colours with their own resets.
    for (std::string reset : {"\x1b[39m", "\x1b[49m"})
        for (std::size_t at; (at = endLine.find(reset)) != std::string::npos;) endLine.erase(at, reset.size());
    EXPECT_EQ(endLine.find("\x1b["), std::string::npos) << coloured;
}

// The pane's rows, their blank ends dropped (tmux keeps written blanks, not erased ones).
std::vector<std::string> paneRows(const std::string& shown) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string row = shown.substr(start, end - start);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// The chart's box in UTF-8 with TERM=xterm-256color, whose terminfo entry offers a repeat (REP) that
// tmux before 3.5 does only for ASCII: every rule and side is in its cell, read back from the pane.
TEST_F(InTmux, UnderXterm256colorTheChartsBoxStandsCellForCell) {
    if (runCommand({"infocmp", "xterm-256color"}).status != 0) GTEST_SKIP() << "no terminfo entry xterm-256color";
    ASSERT_TRUE(mux.start(vorlanx, "LC_ALL=C.UTF-8", "xterm-256color"));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(mux));
    const char* const chart[] = {
        "       Firing      Maximum Path      Zero Range       Target Distance",
        "        Line       at 100 Yards   set at 200 Yards     at 300 Yards",
        "         ┌───────────────────────────────────────────────────────────────┐",
        "         │                                                               │",
        " Maximum │            +1.9                                               │",
        "  Hight →├──────────── ☼ ────────────────────────────────────────────────┤",
        "         │           Inches                                              │",
        " Line of │                                                               │",
        "  Sight →├─────────────────────────────── ☼ ─────────────────────────────┤",
        "         │                                                               │",
        "         │                                               -  7.4          │",
        "   Drop →├──────────────────────────────────────────────── ☼ ────────────┤",
        "         │                                               Inches          │",
        "         │ Velocity at 200 yards is 2454 fps and 2245 fps at 300 yards   │",
        "         └───────────────────────────────────────────────────────────────┘",
        "              Do you need a printed Ammo Box Data Insert (Y/N) ?",
    };
    const std::vector<std::string> rows = paneRows(mux.screenText());
    ASSERT_GE(rows.size(), 23u) << mux.screenText();
    for (std::size_t line = 0; line < std::size(chart); ++line)
        EXPECT_EQ(rows[7 + line], chart[line]) << "row " << 8 + line << "\n" << mux.screenText();
}

struct PaneType {
    const char* name;
    const char* term;
};
void PrintTo(const PaneType& type, std::ostream* out) { *out << type.name; }
const PaneType paneTypes[] = {{"screen", "screen"},           {"screen256", "screen-256color"},
                              {"tmux", "tmux"},               {"tmux256", "tmux-256color"},
                              {"xterm", "xterm"},             {"xterm256", "xterm-256color"},
                              {"vt220", "vt220"}};

class UnderLangC : public InTmux, public ::testing::WithParamInterface<PaneType> {};

// LANG=C under every terminal type tmux is run with: the chart's frame goes through the line-drawing
// set (tmux keeps its letters, "lqk" for a top edge) and no byte of UTF-8 reaches the pane.
TEST_P(UnderLangC, TheChartsFrameUsesTheLineDrawingSet) {
    if (runCommand({"infocmp", GetParam().term}).status != 0) GTEST_SKIP() << "no terminfo entry " << GetParam().term;
    ASSERT_TRUE(mux.start(vorlanx, "LC_ALL=C", GetParam().term));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(mux));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(mux));
    std::string shown = mux.screenText();
    EXPECT_NE(shown.find("         lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("  Hight >tqqqqqqqqqqqq * qqq"), std::string::npos) << shown;
    EXPECT_NE(shown.find("         mqqqq"), std::string::npos) << shown;
    for (char byte : shown) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << shown;
}

INSTANTIATE_TEST_SUITE_P(Types, UnderLangC, ::testing::ValuesIn(paneTypes),
                         [](const ::testing::TestParamInfo<PaneType>& test) { return std::string(test.param.name); });

// GNU screen, attached to a terminal of the test's (80x25, xterm), with its sockets in a folder of its
// own and no configuration: what it shows is read back from that terminal.
struct InScreen : ::testing::Test {
    testsupport::ScratchFolder folder;
    std::string sockets = (folder.path / "screens").string();
    testsupport::PtySession term;

    void SetUp() override {
        if (!installed("screen")) GTEST_SKIP() << "GNU screen is missing (the suite installs it: make test-deps)";
        ::mkdir(sockets.c_str(), 0700);
    }
    void TearDown() override {
        if (installed("screen")) {
            std::string env = "SCREENDIR=" + sockets;
            runCommand({"env", env, "screen", "-S", "e2e", "-X", "quit"});
        }
    }
    // screen itself runs in the same locale as the program, as on a desk set to it.
    void start(const std::string& program, const std::string& env) {
        testsupport::PtyOptions options;
        options.env = {"SCREENDIR=" + sockets, "STY=", env};
        ASSERT_TRUE(term.start("/usr/bin/env", {"screen", "-c", "/dev/null", "-S", "e2e", "sh", "-c", paneCommand(program, env)},
                               options));
    }
};

TEST_F(InScreen, EscThenAKeyInOneReadIsAltLetterOrEscAndTheKey) {
    ASSERT_NO_FATAL_FAILURE(start(vorlanx, "LC_ALL=C.UTF-8"));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    term.send("30-06");
    ASSERT_TRUE(term.waitForText("CARTRIDGE  30-06")) << term.screenText();
    term.send("\x1b" "x");
    term.send("Z");
    ASSERT_TRUE(term.waitForText("CARTRIDGE  30-06Z ")) << term.screenText();
    term.send("\x1b" "5");
    ASSERT_TRUE(term.waitForText("CARTRIDGE  5 ")) << term.screenText();
    EXPECT_FALSE(term.contains("30-06")) << term.screenText();
}

// LANG=C inside screen: the frame does not vanish; screen shows it with the outer terminal's own
// line-drawing set.
TEST_F(InScreen, UnderLangCTheChartsFrameShows) {
    ASSERT_NO_FATAL_FAILURE(start(vorlanx, "LC_ALL=C"));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(term));
    EXPECT_EQ(term.glyph(9, 9), U'┌') << term.screenText();
    EXPECT_EQ(term.glyph(9, 40), U'─');
    EXPECT_EQ(term.glyph(9, 73), U'┐');
    EXPECT_EQ(term.glyph(12, 9), U'├');
    EXPECT_EQ(term.glyph(21, 9), U'└');
}

// The exit inside screen: the cleared rows and the shell's line in the terminal's own colours.
TEST_F(InScreen, TheExitLeavesTheTerminalsOwnColours) {
    ASSERT_NO_FATAL_FAILURE(start(vorlanx, "LC_ALL=C.UTF-8"));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    ASSERT_NO_FATAL_FAILURE(dialog::enterBlanks(term));
    term.send("\r");
    ASSERT_TRUE(term.waitForText("END 0")) << term.screenText();
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 80; ++col) {
            ASSERT_EQ(term.background(row, col), -1) << row << "," << col << "\n" << term.screenText();
            ASSERT_EQ(term.foreground(row, col), -1) << row << "," << col;
        }
}

} // namespace
