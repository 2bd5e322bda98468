// The harness itself, on plain shell commands: what it reads back must be what a terminal shows.
#include "testsupport/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

testsupport::PtyOptions sized(int rows, int cols, std::string before = {}) {
    testsupport::PtyOptions options;
    options.rows = rows;
    options.cols = cols;
    options.before = std::move(before);
    return options;
}

bool runShell(testsupport::PtySession& term, const std::string& script, const testsupport::PtyOptions& options = {}) {
    return term.start("/bin/sh", {"-c", script}, options);
}

TEST(PtySession, ReadsGlyphsColoursAndCursor) {
    testsupport::PtySession term;
    // SGR 34 is blue (PC 1), 31 red (PC 4), 93 bright yellow (PC 14), 46 cyan background (PC 3).
    ASSERT_TRUE(runShell(term, "printf '\\033[2;3H\\033[34;46mB\\033[31;5mR\\033[0;93m\\342\\224\\214\\033[0mX'; "
                               "printf '\\033[10;20H'; sleep 5"));
    ASSERT_TRUE(term.waitForText("BR┌X"));
    EXPECT_EQ(term.glyph(1, 2), U'B');
    EXPECT_EQ(term.foreground(1, 2), 1);
    EXPECT_EQ(term.background(1, 2), 3);
    EXPECT_FALSE(term.blink(1, 2));
    EXPECT_EQ(term.foreground(1, 3), 4);
    EXPECT_TRUE(term.blink(1, 3));
    EXPECT_EQ(term.glyph(1, 4), U'┌');
    EXPECT_EQ(term.foreground(1, 4), 14);
    EXPECT_EQ(term.background(1, 4), -1);
    EXPECT_EQ(term.foreground(1, 5), -1);
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorRow() == 9 && term.cursorCol() == 19; }));
    EXPECT_EQ(term.rowText(1).rfind("  BR┌X ", 0), 0u) << term.rowText(1);
}

TEST(PtySession, TellsExitStatusSignalsAndChangedModes) {
    {
        testsupport::PtySession term;
        ASSERT_TRUE(runShell(term, "exit 7"));
        ASSERT_TRUE(term.waitExit());
        EXPECT_TRUE(term.exitedWith(7)) << term.exitDescription();
        EXPECT_EQ(term.termiosChanges(), "");
    }
    {
        testsupport::PtySession term;
        ASSERT_TRUE(runShell(term, "stty raw -echo; echo ready; sleep 10"));
        ASSERT_TRUE(term.waitForText("ready"));
        term.signal(SIGTERM);
        ASSERT_TRUE(term.waitExit());
        EXPECT_EQ(term.termSignal(), SIGTERM) << term.exitDescription();
        EXPECT_NE(term.termiosChanges(), ""); // a program that leaves raw mode behind is caught
    }
}

TEST(PtySession, FeedsInputAndResizes) {
    testsupport::PtySession term;
    // The shell waits for the resize before it reads (a wait that the trap ends), so the trap never
    // falls into the read.
    ASSERT_TRUE(runShell(term,
                         "sleep 60 & sleeper=$!; trap 'stty size; kill $sleeper' WINCH; echo go; wait $sleeper; "
                         "read line; echo \"got $line\"",
                         sized(20, 60)));
    ASSERT_TRUE(term.waitForText("go"));
    term.resize(30, 100);
    ASSERT_TRUE(term.waitForText("30 100"));
    EXPECT_EQ(term.rows(), 30);
    EXPECT_EQ(term.cols(), 100);
    term.send("hello\r");
    ASSERT_TRUE(term.waitForText("got hello")) << term.screenText();
}

// What the program read is counted, and only the real terminal backend's wait for a key counts as
// idle: a shell waiting for its child is not.
TEST(PtySession, CountsTheBytesReadAndKnowsNoIdleButTheKeyWait) {
    testsupport::PtySession term;
    ASSERT_TRUE(runShell(term, "echo ready; read line; echo \"got $line\"; sleep 60"));
    ASSERT_TRUE(term.waitForText("ready"));
    const std::uint64_t read = term.bytesReadByProgram();
    term.send("hello\r");
    ASSERT_TRUE(term.waitForText("got hello"));
    EXPECT_GE(term.bytesReadByProgram(), read + 6);
    EXPECT_FALSE(term.waitIdle(0, 100));
}

TEST(PtySession, KeepsWhatWasShownBeforeInTheScrollback) {
    testsupport::PtySession term;
    ASSERT_TRUE(runShell(term, "i=0; while [ $i -lt 30 ]; do echo; i=$((i+1)); done; echo end",
                         sized(25, 80, "EARLIER OUTPUT\n")));
    ASSERT_TRUE(term.waitExit());
    ASSERT_FALSE(term.scrollbackLines().empty());
    EXPECT_EQ(term.scrollbackLines().front().substr(0, 14), "EARLIER OUTPUT");
    EXPECT_FALSE(term.contains("EARLIER"));
}

TEST(PtySession, RunsWithoutAnyTerminal) {
    auto run = testsupport::runWithoutTerminal("/bin/sh", {"-c", "echo out; (exec 3</dev/tty) 2>/dev/null || echo notty >&2; exit 3"});
    EXPECT_TRUE(run.exitedWith(3));
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "notty\n");
}

} // namespace
