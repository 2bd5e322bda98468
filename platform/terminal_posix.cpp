// The real terminal: the controlling terminal (/dev/tty) in raw mode, drawn through the renderer.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/fileio.h"
#include "platform/glyphs.h"
#include "platform/keydecoder.h"
#include "platform/keys.h"
#include "platform/locale.h"
#include "platform/terminfo.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminal_posix.h"

namespace {

using namespace platform::realterminal;

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int escapeWaitMs = 40;

// Pasted text comes between marks (bracketed paste), so that its line ends and control characters are
// taken as text, not as keys; asked for whenever the program takes the terminal, given up whenever it
// gives it back. A terminal that does not know the mode ignores both.
constexpr char pasteMarksOn[] = "\x1b[?2004h";
constexpr char pasteMarksOff[] = "\x1b[?2004l";

// SGR reset, cursor shown, then below the last screen so the shell's prompt comes under it. The normal
// end puts the prompt nearer (placePromptAfterScreen); a signal's handler can only send this fixed form.
constexpr char belowTheScreen[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
char restoreSequence[32] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

int ttyFd = -1;
termios savedModes;
volatile sig_atomic_t rawModeOn = 0;
bool inBackground = false; // continued while another process group has the terminal: nothing is drawn
void (*endCleanup)() = nullptr;
volatile sig_atomic_t cleanupDone = 0;

platform::Frame front;
std::string output;              // the bytes of one drawing, sent in one write
std::vector<std::uint8_t> input; // bytes read but not yet decoded (an incomplete sequence)
platform::KeyDecoderState keyInput; // what the decoding of input carries from one read to the next
std::vector<int> typed;          // decoded keys not yet taken
std::size_t nextTyped = 0;
bool bellPending = false;
bool tooSmall = false;
bool noticeShown = false;
int windowRows = platform::screenRows;
int windowCols = platform::screenCols;

// Async-signal-safe: sends the bytes until they are all out or the terminal refuses them (a full
// output queue too), never waiting and never ending the run: for the restore, which may run in a
// signal handler and must not hang on a terminal that no longer reads.
void writeUntilRefused(const char* bytes, std::size_t size) { static_cast<void>(platform::writeAll(ttyFd, bytes, size)); }

} // namespace

namespace platform::realterminal {

void runEndCleanup() {
    if (cleanupDone || endCleanup == nullptr) return;
    cleanupDone = 1;
    endCleanup();
}

void restoreTerminal() {
    if (!rawModeOn) return;
    rawModeOn = 0;
    // A signal in the middle of a drawing may find the terminal in its line-drawing set.
    std::string_view leave = platform::leaveLineDrawing();
    writeUntilRefused(leave.data(), leave.size());
    writeUntilRefused(pasteMarksOff, sizeof pasteMarksOff - 1);
    writeUntilRefused(restoreSequence, std::strlen(restoreSequence));
    ::tcsetattr(ttyFd, TCSANOW, &savedModes);
}

bool terminalTaken() { return rawModeOn; }

bool inForeground() { return ::tcgetpgrp(ttyFd) == ::getpgrp(); }

} // namespace platform::realterminal

namespace {

bool enterRawMode() {
    termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    bool ok = ::tcsetattr(ttyFd, TCSANOW, &raw) == 0;
    if (ok) rawModeOn = 1;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// The normal way out: signals held off so a handler cannot run half-way through.
void restoreTerminalNow() {
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    restoreTerminal();
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The shell's prompt comes on the first row that nothing of the last screen stands on or below,
// and not above the cursor's own line: a program that ended on a cleared screen gets its prompt at the
// top, as on the PC's console, and one that ended in mid-screen keeps everything above the prompt.
void placePromptAfterScreen() {
    int promptRow = platform::screen.cursorCol == 0 ? platform::screen.cursorRow : platform::screen.cursorRow + 1;
    for (int row = platform::screenRows - 1; row >= promptRow; --row) {
        bool holdsSomething = false;
        for (const platform::Cell& cell : platform::screen.cells[row]) {
            holdsSomething = holdsSomething || !platform::blankGlyph(cell.code) || platform::attrBackground(cell.attr) != 0;
        }
        if (holdsSomething) {
            promptRow = row + 1;
            break;
        }
    }
    if (promptRow >= platform::screenRows)
        std::memcpy(restoreSequence, belowTheScreen, sizeof belowTheScreen);
    else
        std::snprintf(restoreSequence, sizeof restoreSequence, "\x1b[0m\x1b[?25h\x1b[%d;1H", promptRow + 1);
}

[[noreturn]] void terminalGone() {
    runEndCleanup();
    restoreTerminalNow();
    std::exit(platform::exitHangup);
}

// Sends all bytes, waiting for room while the terminal's output queue is full: for the drawings. A
// terminal that is gone ends the run, unless the run is ending already. The terminal is open
// non-blocking, so a full queue shows as EAGAIN, which a file never gives: waiting for room is the
// terminal's own, around the one write loop (platform/fileio.h).
void writeWaitingForRoom(const char* bytes, std::size_t size, bool endWhenGone = true) {
    std::uint64_t sent = 0;
    for (;;) {
        const int error = platform::writeAll(ttyFd, bytes + sent, size - static_cast<std::size_t>(sent), sent);
        if (error == 0) return;
        if (error == EAGAIN) {
            pollfd fd{ttyFd, POLLOUT, 0};
            ::poll(&fd, 1, -1);
            if (!(fd.revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
        }
        if (endWhenGone) terminalGone();
        return;
    }
}

// Raw mode and the paste marks: at the start and again after every stop.
bool takeTerminal() {
    if (!enterRawMode()) return false;
    writeWaitingForRoom(pasteMarksOn, sizeof pasteMarksOn - 1);
    return true;
}

void readWindowSize() {
    winsize size{};
    if (::ioctl(ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        windowRows = size.ws_row;
        windowCols = size.ws_col;
    }
    tooSmall = windowRows < platform::screenRows || windowCols < platform::screenCols;
}

// Draws what changed (or the whole screen, or the too-small notice) in one write.
void draw() {
    if (inBackground) return;
    output.clear();
    if (tooSmall) {
        if (!noticeShown)
            platform::renderTooSmall(front, program_invocation_short_name, windowRows, windowCols, output);
        noticeShown = true;
    } else {
        platform::renderScreen(front, platform::screen, output);
        if (bellPending) output += '\a';
        bellPending = false;
    }
    if (!output.empty()) writeWaitingForRoom(output.data(), output.size());
}

// Ctrl+C typed while the notice hides the screen ends the program as the break does elsewhere, but at
// once: there is no screen to report it on, and the window may never grow.
void endOnBreakWhileTooSmall() {
    if (!tooSmall) return;
    for (std::size_t at = nextTyped; at < typed.size(); ++at)
        if (typed[at] == keys::ctrlC) platform::endProgram(platform::exitInterrupted);
}

// The last drawing of a run, its blank rows in the terminal's own colours.
void drawClosingScreen() {
    if (inBackground || tooSmall) return;
    output.clear();
    platform::renderClosingScreen(front, platform::screen, output);
    writeWaitingForRoom(output.data(), output.size(), false);
}

// Every resize draws the whole screen (or the notice) again: the terminal may have moved or dropped
// anything it showed.
void afterResize() {
    readWindowSize();
    platform::invalidateFrame(front);
    noticeShown = false;
    endOnBreakWhileTooSmall();
}

void handleWakeups() {
    drainWakeupPipe();
    if (takeContinued()) {
        // Back from a stop: whoever had the terminal meanwhile may have changed its modes and content.
        // The modes to restore at the end stay those from the start. Continued in the background, the
        // program leaves the terminal to the shell until it is brought to the foreground (SIGCONT again).
        inBackground = !inForeground();
        if (!inBackground) {
            takeTerminal();
            afterResize();
        }
    }
    if (takeResized()) {
        afterResize();
    }
}

void decodeInput(bool idle) {
    std::size_t used = platform::decodeKeys(keyInput, input, idle, typed);
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(used));
}

// Reads what the terminal has sent; false when nothing was there.
bool readInput() {
    std::uint8_t buffer[4096];
    ssize_t got = ::read(ttyFd, buffer, sizeof buffer);
    if (got > 0) {
        input.insert(input.end(), buffer, buffer + got);
        decodeInput(false);
        endOnBreakWhileTooSmall();
        return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) terminalGone();
    return false;
}

bool keyWaiting() { return nextTyped < typed.size() && !tooSmall; }

int takeKey() {
    int key = typed[nextTyped++];
    if (nextTyped == typed.size()) {
        typed.clear();
        nextTyped = 0;
    }
    return key;
}

// The normal end of the program (main returning, exit): the last screen, then the terminal back.
void atExit() {
    runEndCleanup();
    if (!rawModeOn) return;
    drawClosingScreen();
    restoreTerminalNow();
}

// The terminal type must be able to place the cursor, or nothing the renderer sends makes sense there.
// A type with no terminfo entry at all is taken at its word: the renderer's sequences are those every
// terminal of today understands, and only the line-drawing set is then unknown.
bool terminalTypeFits() {
    const char* type = std::getenv("TERM");
    const char* name = program_invocation_short_name;
    if (type == nullptr || *type == '\0') {
        std::fprintf(stderr, "%s: TERM is not set; this program needs a terminal that can place the cursor (such as xterm)\n",
                     name);
        return false;
    }
    platform::TerminalFacts facts;
    if (std::strcmp(type, "dumb") != 0) facts = platform::readTerminalFacts(type);
    if (std::strcmp(type, "dumb") == 0 || (facts.described && !facts.placesCursor)) {
        std::fprintf(stderr,
                     "%s: the terminal type \"%s\" cannot place the cursor; this program needs one that can (such as xterm)\n",
                     name, type);
        return false;
    }
    platform::useLocaleCharset(facts, keyInput);
    platform::useTerminalAbilities(facts.erasesInBackground);
    return true;
}

// The one way back from a start that failed: one line on standard error on why (unless the check that
// failed has said it already), with the system's reason when there is one, and whatever the start had
// opened closed again. The handlers may stay: with raw mode off they have nothing to give back.
bool abandonStart(const char* why, int error = 0) {
    const char* name = program_invocation_short_name;
    if (why != nullptr && error != 0) std::fprintf(stderr, "%s: %s: %s\n", name, why, std::strerror(error));
    if (why != nullptr && error == 0) std::fprintf(stderr, "%s: %s\n", name, why);
    closeWakePipe();
    if (ttyFd >= 0) ::close(ttyFd);
    ttyFd = -1;
    return false;
}

void pause(int milliseconds) {
    timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace

namespace platform {

bool startTerminal() {
    ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &savedModes) != 0) return abandonStart("this program needs a terminal");
    if (!terminalTypeFits()) return abandonStart(nullptr);
    if (!openWakePipe()) return abandonStart("cannot set up the terminal", errno);
    output.reserve(8192);
    input.reserve(platform::maxPendingKeyBytes + 4096);
    installHandlers();
    if (!takeTerminal()) return abandonStart("cannot set up the terminal", errno);
    std::atexit(atExit);
    readWindowSize();
    // No alternate screen: what the terminal showed scrolls up into its scrollback, and the program's
    // screen starts at the top left.
    std::string push = "\x1b[" + std::to_string(windowRows) + ";1H" + std::string(static_cast<std::size_t>(windowRows), '\n');
    writeWaitingForRoom(push.data(), push.size());
    afterResize();
    return true;
}

int waitKey() {
    for (;;) {
        if (keyWaiting()) return takeKey();
        // Take in what has already arrived before drawing, so typed-ahead keys are served first
        // and a paste does not cost one drawing per character.
        if (wakeupPending()) handleWakeups();
        while (!keyWaiting() && readInput()) {
        }
        if (keyWaiting()) return takeKey();
        draw();
        pollfd fds[2] = {{ttyFd, POLLIN, 0}, {wakeupFd(), POLLIN, 0}};
        int timeout = platform::idleWaitMs(keyInput, input, escapeWaitMs);
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0) continue; // EINTR: a signal; its wake-up byte is in the pipe
        if (ready == 0) {
            decodeInput(true); // the rest of a sequence never came
            continue;
        }
        if (fds[1].revents & POLLIN) handleWakeups();
        if (fds[0].revents & POLLIN) {
            readInput();
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            terminalGone();
        }
    }
}

void ringBell() { bellPending = true; }

bool breakKeyTyped() {
    while (readInput()) {
    }
    return std::find(typed.begin() + static_cast<std::ptrdiff_t>(nextTyped), typed.end(), keys::ctrlC) != typed.end();
}

void showScreen() {
    if (wakeupPending()) handleWakeups();
    draw();
}

void discardTypedKeys() {
    showScreen();
    pause(100);
    ::tcflush(ttyFd, TCIFLUSH);
    // Read what the flush could not reach (bytes already in our hands) and a hang-up, too.
    while (readInput()) {
    }
    input.clear();
    typed.clear();
    nextTyped = 0;
    // A paste whose closing mark went with the rest must not hold the keys typed from now on.
    keyInput.inPaste = false;
    keyInput.afterCarriageReturn = false;
}

bool consoleIsTerminal() { return ::isatty(0) && ::isatty(1); }

void endProgram(int status) {
    if (rawModeOn && !tooSmall) {
        if (bellPending) writeWaitingForRoom("\a", 1, false);
        drawClosingScreen();
        placePromptAfterScreen();
    }
    runEndCleanup();
    restoreTerminalNow();
    std::exit(status);
}

void setEndCleanup(void (*cleanup)()) { endCleanup = cleanup; }

} // namespace platform
