// The real terminal backend as a terminal sees it, through the probe program in a pty.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace {

const std::string probe = PLATFORM_PROBE;

testsupport::PtyOptions sized(int rows, int cols) {
    testsupport::PtyOptions options;
    options.rows = rows;
    options.cols = cols;
    return options;
}

std::string keyLine(int key) {
    char text[16];
    std::snprintf(text, sizeof text, "KEY %-5d", key);
    return text;
}

struct ProbeTest : ::testing::Test {
    testsupport::PtySession term;

    void startProbe(const testsupport::PtyOptions& options = {}, std::vector<std::string> args = {}) {
        ASSERT_TRUE(term.start(probe, args, options));
        ASSERT_TRUE(term.waitForText("PROBE")) << term.screenText();
        // "PROBE" opens the first frame, which may come in several reads: its last cells are the
        // bottom row's and the move to the entry row ends it, so a test reads nothing before both.
        ASSERT_TRUE(term.waitUntil([&] {
            return term.rowText(24).find_first_not_of(' ') != std::string::npos && term.cursorRow() != 24;
        })) << term.screenText();
    }
    // The program ended and left the terminal as it found it: modes, cursor shown, colours reset,
    // and the cursor below the last screen (its last row scrolled up by one in a 25-row window).
    void expectRestored() {
        EXPECT_EQ(term.termiosChanges(), "");
        EXPECT_TRUE(term.cursorVisible());
        EXPECT_EQ(term.penForeground(), -1);
        EXPECT_EQ(term.penBackground(), -1);
        EXPECT_EQ(term.cursorRow(), term.rows() - 1);
        EXPECT_EQ(term.cursorCol(), 0);
        EXPECT_EQ(term.rowText(term.rows() - 1).find_first_not_of(' '), std::string::npos);
    }
};

TEST_F(ProbeTest, ShowsGlyphsAndColoursAsThePcDoes) {
    startProbe();
    EXPECT_EQ(term.rowText(1).rfind("☺☻♥☼→⌂░▒▓│─┌┐└┘ \u00a0éß ", 0), 0u) << term.rowText(1);
    EXPECT_EQ(term.glyph(1, 15), U' ');      // code 0 shows blank
    EXPECT_EQ(term.glyph(1, 16), U'\u00A0'); // and 255 too
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(term.glyph(2, colour), static_cast<char32_t>('A' + colour));
        EXPECT_EQ(term.foreground(2, colour), colour) << colour;
        EXPECT_EQ(term.background(2, colour), (colour + 1) % 8) << colour;
        EXPECT_FALSE(term.blink(2, colour));
    }
    EXPECT_TRUE(term.blink(2, 16));
    EXPECT_EQ(term.foreground(2, 16), 14);
    EXPECT_EQ(term.background(2, 16), 1);
    EXPECT_EQ(term.foreground(0, 0), 7);
    EXPECT_EQ(term.background(0, 0), 0);
    EXPECT_EQ(term.foreground(10, 40), 7); // blank cells are white on black too, not the terminal's default
    EXPECT_EQ(term.background(10, 40), 0);
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.cursorRow(), 4);
    EXPECT_EQ(term.cursorCol(), 0);
}

TEST_F(ProbeTest, DecodesKeysAsTerminalsSendThem) {
    startProbe();
    struct Key {
        std::string_view bytes;
        int code;
    };
    const Key cases[] = {
        {"\x1b[A", 328}, {"\x1bOB", 336}, {"\x1b[1;5D", 371}, {"\x1bOc", 372}, {"\x1b[8^", 373},
        {"\x1b[1~", 327}, {"\x1b[4~", 335}, {"\x1b[[A", 315}, {"\x7f", 8}, {"\n", 13}, {"é", 130},
    };
    for (const auto& key : cases) {
        term.send(key.bytes);
        EXPECT_TRUE(term.waitForTextAt(24, 0, keyLine(key.code))) << key.code << "\n" << term.rowText(24);
    }
    term.sendEsc();
    EXPECT_TRUE(term.waitForTextAt(24, 0, keyLine(27)));
    // An unknown sequence is dropped whole: nothing of it is typed.
    term.send("\x1b[99~x");
    ASSERT_TRUE(term.waitForTextAt(24, 0, keyLine('x')));
    EXPECT_EQ(term.rowText(5).rfind("\u00e9x  ", 0), 0u); // after the Enter above: é from the list, then x
}

TEST_F(ProbeTest, EchoedCharactersCostFewBytes) {
    startProbe({}, {"echo"});
    for (char c : std::string("abcdefgh")) {
        std::size_t before = term.output().size();
        term.send(std::string(1, c));
        ASSERT_TRUE(term.waitUntil([&] { return term.output().size() > before && term.cursorCol() > 0; }));
        ASSERT_TRUE(term.waitIdle());
        EXPECT_LE(term.output().size() - before, 16u);
    }
    EXPECT_EQ(term.rowText(4).substr(0, 8), "abcdefgh");
    EXPECT_EQ(term.foreground(4, 0), 0);
    EXPECT_EQ(term.background(4, 0), 7);
}

TEST_F(ProbeTest, PushesWhatWasOnTheTerminalIntoTheScrollback) {
    testsupport::PtyOptions options;
    options.before = "SHELL LINE ONE\nSHELL LINE TWO\n";
    startProbe(options);
    EXPECT_FALSE(term.contains("SHELL LINE"));
    bool kept = false;
    for (const auto& line : term.scrollbackLines()) kept = kept || line.rfind("SHELL LINE TWO", 0) == 0;
    EXPECT_TRUE(kept);
    EXPECT_EQ(term.rowText(0).substr(0, 5), "PROBE"); // the screen at the top left
}

struct Ending {
    const char* name;
    std::string_view key; // sent to end it, or empty
    int signal;           // sent to end it, or 0
    int exitStatus;       // -1: ended by a signal
    int endSignal;        // that signal
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ProbeEnding : public ProbeTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProbeEnding, RestoresTheTerminal) {
    const Ending& ending = GetParam();
    startProbe();
    term.send("typed");
    ASSERT_TRUE(term.waitForText("typed"));
    if (!ending.key.empty()) term.send(ending.key);
    if (ending.signal) term.signal(ending.signal);
    ASSERT_TRUE(term.waitExit()) << ending.name;
    if (ending.exitStatus >= 0) {
        EXPECT_TRUE(term.exitedWith(ending.exitStatus)) << term.exitDescription();
    } else {
        EXPECT_EQ(term.termSignal(), ending.endSignal) << term.exitDescription();
    }
    expectRestored();
    // The last screen stays on the terminal, one row up.
    EXPECT_TRUE(term.contains("typed"));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProbeEnding,
                         ::testing::Values(Ending{"endProgram", "\x11", 0, 0, 0}, Ending{"return", "\x18", 0, 0, 0},
                                           Ending{"ctrlC", "\x03", 0, 2, 0}, Ending{"abort", "\x0b", 0, -1, SIGABRT},
                                           Ending{"sigterm", "", SIGTERM, -1, SIGTERM},
                                           Ending{"sigint", "", SIGINT, -1, SIGINT},
                                           Ending{"sighup", "", SIGHUP, -1, SIGHUP},
                                           Ending{"sigquit", "", SIGQUIT, -1, SIGQUIT},
                                           Ending{"sigsegv", "", SIGSEGV, -1, SIGSEGV}),
                         [](const ::testing::TestParamInfo<Ending>& test) { return std::string(test.param.name); });

TEST_F(ProbeTest, CtrlCShowsBreakWhereTheCursorWas) {
    startProbe();
    term.send("abc\x03");
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.contains("abc*Break*"));
}

TEST_F(ProbeTest, ASmallWindowShowsTheNoticeUntilItIsLargeEnough) {
    ASSERT_TRUE(term.start(probe, {}, sized(20, 60)));
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << term.screenText();
    EXPECT_FALSE(term.contains("PROBE"));
    const std::uint64_t read = term.bytesReadByProgram();
    term.send("ab\x1b[A"); // typed meanwhile: kept, not acted on
    ASSERT_TRUE(term.waitIdle(read + 5));
    EXPECT_FALSE(term.contains("KEY"));
    term.resize(22, 80); // still too few rows
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows"));
    term.resize(25, 80);
    ASSERT_TRUE(term.waitForText("PROBE"));
    ASSERT_TRUE(term.waitForTextAt(24, 0, keyLine(328)));
    EXPECT_EQ(term.rowText(4).substr(0, 3), "ab ");
    EXPECT_FALSE(term.contains("80 columns and 25 rows"));
    EXPECT_EQ(term.rowText(1).substr(0, 9), "☺☻♥");
    EXPECT_EQ(term.foreground(2, 3), 3);
    term.send("\x11");
    ASSERT_TRUE(term.waitExit());
    expectRestored();
}

TEST_F(ProbeTest, EveryResizeRedrawsTheWholeScreen) {
    startProbe();
    term.send("hello");
    ASSERT_TRUE(term.waitForText("hello"));
    // The whole screen comes again (at least one byte for each of its 2000 cells), not just a change.
    std::size_t before = term.output().size();
    term.resize(30, 100);
    ASSERT_TRUE(term.waitUntil([&] { return term.output().size() - before >= 2000; }));
    ASSERT_TRUE(term.waitIdle());
    EXPECT_EQ(term.rowText(0).substr(0, 5), "PROBE");
    EXPECT_EQ(term.rowText(4).substr(0, 5), "hello");
    EXPECT_EQ(term.rowText(0).substr(80).find_first_not_of(' '), std::string::npos); // nothing beside it
    EXPECT_EQ(term.rowText(27).find_first_not_of(' '), std::string::npos);            // nor below
    // Shrinking garbles a real terminal's content; the whole screen is drawn again.
    before = term.output().size();
    term.resize(25, 80);
    ASSERT_TRUE(term.waitUntil([&] { return term.output().size() - before >= 2000; }));
    ASSERT_TRUE(term.waitIdle());
    EXPECT_TRUE(term.contains("PROBE"));
    EXPECT_EQ(term.rowText(4).substr(0, 5), "hello");
    term.send(" again");
    ASSERT_TRUE(term.waitForText("hello again"));
    EXPECT_EQ(term.cursorRow(), 4);
    EXPECT_EQ(term.cursorCol(), 11);
}

TEST_F(ProbeTest, RedirectedStandardInputAndOutputChangeNothing) {
    testsupport::ScratchFolder folder("probe_redirect");
    ASSERT_FALSE(folder.path.empty());
    std::string out = folder.at("out");
    testsupport::PtyOptions options;
    options.stdinPath = "/dev/null";
    options.stdoutPath = out;
    startProbe(options);
    term.send("via tty");
    ASSERT_TRUE(term.waitForText("via tty"));
    term.send("\x11");
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    expectRestored();
    EXPECT_EQ(testsupport::readFile(out), ""); // no screen bytes into the redirected output
}

TEST(ProbeWithoutTerminal, SaysSoInOneLineAndEnds) {
    auto run = testsupport::runWithoutTerminal(probe);
    EXPECT_TRUE(run.exitedWith(1));
    EXPECT_EQ(run.err, "platform_probe: this program needs a terminal\n");
    EXPECT_EQ(run.out, "");
}

// A start that fails half-way (the terminal opened, its wake-up pipe refused) says so in one line,
// gives back every descriptor it had opened and leaves the terminal's modes alone.
TEST_F(ProbeTest, AStartThatFailsHalfWayClosesWhatItOpened) {
    testsupport::ScratchFolder folder("probe_half_start");
    ASSERT_FALSE(folder.path.empty());
    testsupport::PtyOptions options;
    options.stderrPath = folder.at("err");
    ASSERT_TRUE(term.start(probe, {"onedescriptor"}, options));
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
    EXPECT_EQ(testsupport::readFile(options.stderrPath),
              "platform_probe: cannot set up the terminal: " + std::string(std::strerror(EMFILE)) + "\n");
    EXPECT_EQ(term.termiosChanges(), "");
}

TEST_F(ProbeTest, ALargePasteIsTakenWhole) {
    startProbe();
    std::string paste;
    for (int i = 0; i < 10240; ++i) paste += static_cast<char>('a' + i % 26);
    term.send(paste);
    ASSERT_TRUE(term.waitForText("COUNT 10240", 20000)) << term.rowText(24);
    // The last characters of the paste end the echo area, intact.
    std::string tail = paste.substr(paste.size() - 10);
    EXPECT_TRUE(term.contains(tail));
    EXPECT_EQ(term.rowText(0).substr(0, 5), "PROBE");
    term.send("\x11");
    ASSERT_TRUE(term.waitExit());
    expectRestored();
}

TEST_F(ProbeTest, DiscardedKeysAreGone) {
    startProbe();
    const std::uint64_t read = term.bytesReadByProgram();
    term.send("\x04lost"); // typed before the discarding key was handled
    ASSERT_TRUE(term.waitForTextAt(24, 0, keyLine(4)));
    // Back at the wait for a key once the pause and the discard are over.
    ASSERT_TRUE(term.waitIdle(read + 5));
    term.send("kept");
    ASSERT_TRUE(term.waitForText("kept"));
    EXPECT_FALSE(term.contains("lost"));
}

TEST_F(ProbeTest, TheTerminalGoingAwayEndsTheProgramAtOnce) {
    startProbe();
    term.closeMaster();
    ASSERT_TRUE(term.waitExit(3000));
    EXPECT_TRUE(term.exitedWith(129) || term.termSignal() == SIGHUP) << term.exitDescription();
}

TEST_F(ProbeTest, AHangupSeenOnlyByReadingEndsTheProgramToo) {
    // Under nohup no SIGHUP comes: the terminal's end shows as a failed read.
    testsupport::ScratchFolder folder("probe_nohup");
    ASSERT_FALSE(folder.path.empty());
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    options.stdoutPath = folder.at("out");
    ASSERT_TRUE(term.start("/usr/bin/nohup", {probe}, options));
    ASSERT_TRUE(term.waitForText("PROBE"));
    term.closeMaster();
    ASSERT_TRUE(term.waitExit(3000));
    EXPECT_TRUE(term.exitedWith(129)) << term.exitDescription();
}

TEST_F(ProbeTest, TheBellSoundsWithTheNextDrawing) {
    startProbe();
    term.send("\x07");
    ASSERT_TRUE(term.waitUntil([&] { return term.bells() == 1; }));
}

} // namespace
