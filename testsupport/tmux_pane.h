// Test support: a program in a pane of a tmux server of the test's own (on a socket in a temporary
// folder, no configuration), its screen read back through capture-pane as text and as coloured cells.
//
//   testsupport::TmuxPane pane;
//   ASSERT_TRUE(pane.start("env LC_ALL=C.UTF-8 /path/to/vorlanx", "/work/folder"));
//   ASSERT_TRUE(pane.waitForText("Another bullet"));   // polls the pane, 5 s by default
//   pane.send("n\r");                                  // bytes as one quick typist's burst
//   pane.sendKey("C-c");                               // a key by tmux's name for it
//   PaneScreen shown = pane.cells();                   // 25 rows of 80 cells: glyph and PC colours
//   ASSERT_TRUE(pane.waitForExit()); pane.exitStatus();
//
// The pane's command runs under sh; after it the pane prints "END <status>" and stays, so that its
// last screen stays for the test to read. The server goes with the object.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/scratchfolder.h"

namespace testsupport {

// One cell as the pane shows it: the glyph and the PC colours its SGR stands for (-1: the terminal's
// own colour).
struct PaneCell {
    char32_t glyph = U' ';
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool operator==(const PaneCell&) const = default;
};

struct PaneScreen {
    std::vector<std::vector<PaneCell>> rows; // rows x cols cells, blanks where the pane shows none
    // Where the two screens differ first, as "row r, column c: ..." (from 0); empty when they do not.
    std::string firstDifference(const PaneScreen& other) const;
};

// capture-pane -e -p's text of rows x cols cells, read into cells.
PaneScreen paneScreenOf(std::string_view captured, int rows, int cols);

struct TmuxPane {
    explicit TmuxPane(int rows = 25, int cols = 80);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Starts the command (a shell command line) in the pane, in this folder. False when tmux cannot.
    bool start(const std::string& command, const std::string& workDir = "/");
    // The pane's text, rows joined by "\n" (the pane's three operations carry the pty harness's names,
    // so the programs' dialog steps serve both).
    std::string screenText();
    // The text's own trailing blanks are left out of the search (see tmux_pane.cpp).
    bool waitForText(std::string_view text, int timeoutMs = 5000);
    void send(std::string_view bytes);
    void sendKey(const std::string& tmuxKeyName);
    // Text pasted from tmux's paste buffer as it stands, line ends (CR LF too) included.
    bool paste(std::string_view text);
    PaneScreen cells();
    // Waits for the pane's "END <status>" line; exitStatus() is that status, -1 before it.
    bool waitForExit(int timeoutMs = 10000);
    int exitStatus();

    int rows;
    int cols;

private:
    std::string tmux(std::vector<std::string> words, int* status = nullptr);
    ScratchFolder folder;
    std::string socket;
};

} // namespace testsupport
