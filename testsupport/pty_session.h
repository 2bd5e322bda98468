// The real-terminal test harness: runs a program in a pseudo-terminal and reads its screen through libvterm.
//
// Usage (rows and columns count from 0; colours are PC colours 0-15, -1 for the terminal's default):
//
//   testsupport::PtySession term;                           // 80x25 unless PtyOptions say otherwise
//   ASSERT_TRUE(term.start(E2E_BUILD_DIR "/vorlanx"));      // E2E_BUILD_DIR comes from e2e/CMakeLists.txt
//   ASSERT_TRUE(term.waitForText("Another bullet"));        // polls the screen, 5 s by default
//   term.send("n\r");                                       // bytes as a terminal sends them
//   term.send(testsupport::keyUp);                          // named key sequences below
//   term.sendEsc();                                         // a lone Esc, then the pause that makes it one
//   EXPECT_EQ(term.glyph(0, 0), U'┌');                     // one cell's glyph as a code point
//   EXPECT_EQ(term.rowText(9).substr(9, 6), "SORRY,");      // a row as UTF-8
//   EXPECT_EQ(term.foreground(9, 9), 2);                    // green; background(), blink() alike
//   EXPECT_EQ(term.cursorRow(), 22);                        // cursorCol(), cursorVisible()
//   term.resize(20, 60);                                    // rows, columns: TIOCSWINSZ and libvterm
//   term.signal(SIGTERM);                                   // or closeMaster() to hang up
//   ASSERT_TRUE(term.waitExit());
//   EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
//   EXPECT_EQ(term.termiosChanges(), "");                   // the tty's modes are back as before start
//
// PtyOptions redirect standard input, output or error to files, set the working folder, add environment
// entries, run the program as another user and put text on the terminal before the program starts
// (it should end up in the scrollback, see scrollbackLines()). output() holds every byte the program
// wrote to the terminal, so a test can count what one keystroke cost: remember output().size(), send,
// waitIdle(), subtract. A check that something did not happen comes after waitIdle (given what was
// sent: bytesReadByProgram() before sending, plus its size), never after a fixed pump.
// runWithoutTerminal() starts a program in a new session with no controlling terminal at all.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testsupport {

// What common terminals send for the keys the programs know.
inline constexpr std::string_view keyEnter = "\r";
inline constexpr std::string_view keyBackspace = "\x7f";
inline constexpr std::string_view keyTab = "\t";
inline constexpr std::string_view keyCtrlC = "\x03";
inline constexpr std::string_view keyUp = "\x1b[A";
inline constexpr std::string_view keyDown = "\x1b[B";
inline constexpr std::string_view keyRight = "\x1b[C";
inline constexpr std::string_view keyLeft = "\x1b[D";
inline constexpr std::string_view keyHome = "\x1b[H";
inline constexpr std::string_view keyEnd = "\x1b[F";
inline constexpr std::string_view keyInsert = "\x1b[2~";
inline constexpr std::string_view keyDelete = "\x1b[3~";
inline constexpr std::string_view keyPageUp = "\x1b[5~";
inline constexpr std::string_view keyPageDown = "\x1b[6~";
inline constexpr std::string_view keyCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view keyCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view keyCtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view keyF1 = "\x1bOP";

struct PtyOptions {
    int rows = 25;
    int cols = 80;
    std::string stdinPath;             // standard input from this file instead of the terminal
    std::string stdoutPath;            // standard output to this file (created or truncated)
    std::string stderrPath;            // standard error to this file
    std::string workDir;               // the program starts in this folder
    std::vector<std::string> env;      // extra NAME=value entries; TERM=xterm is set unless given here
    std::string before;                // written to the terminal before the program starts
    int uid = -1;                      // the program runs as this user and group (a test run as root),
    int gid = -1;                      //   taken on after the working folder is entered
};

struct PtySession {
    PtySession();
    ~PtySession(); // kills a program still running
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Starts program (a path) with args in a new pty. False when the pty or the fork failed.
    bool start(const std::string& program, const std::vector<std::string>& args = {},
               const PtyOptions& options = {});

    // Sends bytes as typed; a large paste is fed while the program's output keeps being read.
    void send(std::string_view bytes);
    // Sends a lone Esc and waits long enough (150 ms) for the program to take it as the Esc key.
    void sendEsc();

    // Reads the program's output into the screen for this long (0: only what is there now).
    void pump(int milliseconds);
    // Pumps until the screen shows text somewhere (within one row), or the time is up.
    bool waitForText(std::string_view utf8, int timeoutMs = 5000);
    // Pumps until the text shows at this row and column.
    bool waitForTextAt(int row, int col, std::string_view utf8, int timeoutMs = 5000);
    // Pumps until condition() holds, or the time is up.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Pumps until the program, having read at least readAtLeast bytes in all (bytesReadByProgram), is
    // asleep waiting for its next key in the real terminal backend (poll on its two descriptors, the
    // terminal and the wake-up pipe, with no time limit); then reads all it wrote before that. The
    // sign that a key, a resize or a signal has had every effect it will have.
    bool waitIdle(std::uint64_t readAtLeast = 0, int timeoutMs = 5000);
    // How many bytes the program has read so far, from its terminal and anywhere else (0 once it is gone).
    std::uint64_t bytesReadByProgram() const;

    // The screen as the terminal shows it.
    int rows() const { return rowCount; }
    int cols() const { return colCount; }
    char32_t glyph(int row, int col) const;  // an empty cell is a blank
    std::string rowText(int row) const;      // UTF-8, the whole row
    std::string screenText() const;          // all rows, each ending in "\n"
    bool contains(std::string_view utf8) const;
    int foreground(int row, int col) const;  // PC colour 0-15, -1 default, -2 a colour outside the 16
    int background(int row, int col) const;
    bool blink(int row, int col) const;
    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const { return cursorShown; }
    int penForeground() const;               // the colour the next glyph would get (after SGR reset: -1)
    int penBackground() const;
    int bells() const { return bellCount; }
    const std::vector<std::string>& scrollbackLines() const { return scrollback; } // oldest first, UTF-8
    const std::string& output() const { return written; } // every byte the program sent
    // True when the last word the program sent on bracketed paste (ESC [ ? 2004 h or l) asked for it:
    // the terminal then marks pasted text.
    bool pasteMarksAsked() const;

    // Resizes the window (TIOCSWINSZ sends the program SIGWINCH) and the emulated screen.
    void resize(int newRows, int newCols);
    // Sends a signal to the program.
    void signal(int signalNumber);
    // Closes the terminal's master side: the program's terminal goes away (hangup).
    void closeMaster();

    // Waits for the program to end, reading its output meanwhile.
    bool waitExit(int timeoutMs = 5000);
    bool running() const { return pid > 0 && !ended; }
    bool exitedWith(int code) const;         // ended by exit with this status
    int termSignal() const;                  // the signal that ended it, or 0
    std::string exitDescription() const;     // "exit 0", "signal 15", "running"
    // The differences between the terminal's modes after the program ended and before it started
    // ("" when they are the same). Only meaningful while the master is open.
    std::string termiosChanges() const;

    pid_t processId() const { return pid; }

private:
    bool readAvailable(int timeoutMs);
    void feed(const char* bytes, std::size_t size);
    void reap(bool block);

    int master = -1;
    int slave = -1;
    pid_t pid = -1;
    bool ended = false;
    int waitStatus = 0;
    termios before{};
    VTerm* vt = nullptr;
    VTermScreen* vs = nullptr;
    int rowCount = 0;
    int colCount = 0;
    bool cursorShown = true;
    int bellCount = 0;
    std::vector<std::string> scrollback;
    std::string written;

    friend struct Callbacks;
};

// What a program run without any terminal did.
struct DetachedRun {
    int waitStatus = -1;
    bool finished = false;      // false: it was still running at the timeout and was killed
    std::string out;            // standard output
    std::string err;            // standard error
    bool exitedWith(int code) const;
};

// Runs program in a new session with no controlling terminal, standard input from /dev/null and
// standard output and error captured.
DetachedRun runWithoutTerminal(const std::string& program, const std::vector<std::string>& args = {},
                               int timeoutMs = 5000);

} // namespace testsupport
