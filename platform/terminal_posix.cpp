// The real terminal: the controlling terminal (/dev/tty) in raw mode, drawn through the renderer.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/glyphs.h"
#include "platform/keydecoder.h"
#include "platform/keys.h"
#include "platform/locale.h"
#include "platform/terminfo.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int escapeWaitMs = 40;

// SGR reset, cursor shown, then below the last screen so the shell's prompt comes under it. The normal
// end puts the prompt nearer (promptPlacement); a signal's handler can only send this fixed form.
constexpr char belowTheScreen[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
char restoreSequence[32] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

// Every signal whose default action ends the program: each restores the terminal first. The real-time
// signals (SIGRTMIN to SIGRTMAX) join them at start, as their numbers are known only then.
constexpr int fatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGTRAP, SIGSYS,
                                SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
// The signals that stop the program: the terminal goes back to the shell for the time of the stop.
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int ttyFd = -1;
termios savedModes;
volatile sig_atomic_t rawModeOn = 0;
int wakePipe[2] = {-1, -1}; // written by the resize and continue handlers, read by waitKey
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
bool inBackground = false; // continued while another process group has the terminal: nothing is drawn
void (*endCleanup)() = nullptr;
volatile sig_atomic_t cleanupDone = 0;

platform::Frame front;
std::string output;              // the bytes of one drawing, sent in one write
std::vector<std::uint8_t> input; // bytes read but not yet decoded (an incomplete sequence)
std::vector<int> typed;          // decoded keys not yet taken
std::size_t nextTyped = 0;
bool bellPending = false;
bool tooSmall = false;
bool noticeShown = false;
int windowRows = platform::screenRows;
int windowCols = platform::screenCols;

// Async-signal-safe: the program's own clean-up, once, however often it is called.
void runEndCleanup() {
    if (cleanupDone || endCleanup == nullptr) return;
    cleanupDone = 1;
    endCleanup();
}

// Async-signal-safe: undoes raw mode once, however often it is called.
void writeWhole(const char* bytes, std::size_t left) {
    while (left > 0) {
        ssize_t done = ::write(ttyFd, bytes, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        bytes += done;
        left -= static_cast<std::size_t>(done);
    }
}

void restoreTerminal() {
    if (!rawModeOn) return;
    rawModeOn = 0;
    // A signal in the middle of a drawing may find the terminal in its line-drawing set.
    std::string_view leave = platform::leaveLineDrawing();
    writeWhole(leave.data(), leave.size());
    writeWhole(restoreSequence, std::strlen(restoreSequence));
    ::tcsetattr(ttyFd, TCSANOW, &savedModes);
}

void onFatalSignal(int signalNumber) {
    int savedErrno = errno;
    runEndCleanup();
    restoreTerminal();
    errno = savedErrno;
    // The handler was reset on entry (SA_RESETHAND); the signal is delivered again, to its default
    // action, when the handler returns.
    ::raise(signalNumber);
}

// A broken pipe from one of the program's own writes (the kernel sends it as the writing process) lets
// that write fail with EPIPE, to be reported like any failed write; sent by anyone else, it ends the
// program as every other fatal signal does.
void onBrokenPipe(int signalNumber, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
    ::signal(signalNumber, SIG_DFL);
    onFatalSignal(signalNumber);
}

// Async-signal-safe.
bool inForeground() { return ::tcgetpgrp(ttyFd) == ::getpgrp(); }

void onWakeSignal(int signalNumber) {
    int savedErrno = errno;
    if (signalNumber == SIGWINCH) resized = 1;
    if (signalNumber == SIGCONT) continued = 1;
    char byte = 1;
    ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

void installStopHandler(int signalNumber);

// The terminal goes back as the shell gave it (modes, colours, cursor), then the program stops by the
// signal's own default action, so the shell sees the stop it expects. When the program is in the
// background the terminal belongs to someone else and is left alone. The wake-up after SIGCONT takes
// the terminal again and redraws.
void onStopSignal(int signalNumber) {
    int savedErrno = errno;
    bool tookTerminal = rawModeOn;
    if (rawModeOn && inForeground()) restoreTerminal();
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::raise(signalNumber);
    // Delivered here, to the default action: the stop. A group with no shell left to continue it
    // (an orphaned one) is not stopped by the system, and goes on at once with no SIGCONT: the
    // wake-up a SIGCONT brings is given here.
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    installStopHandler(signalNumber);
    if (tookTerminal) onWakeSignal(SIGCONT);
    errno = savedErrno;
}

void installStopHandler(int signalNumber) {
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigfillset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &stop, nullptr);
}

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

// Sends all bytes, waiting while the terminal's output queue is full; a terminal that is gone ends the
// run, unless the run is ending already.
void writeAll(const char* bytes, std::size_t size, bool endWhenGone = true) {
    while (size > 0) {
        ssize_t done = ::write(ttyFd, bytes, size);
        if (done > 0) {
            bytes += done;
            size -= static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && errno == EAGAIN) {
            pollfd fd{ttyFd, POLLOUT, 0};
            ::poll(&fd, 1, -1);
            if (!(fd.revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
        }
        if (endWhenGone) terminalGone();
        return;
    }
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
    if (!output.empty()) writeAll(output.data(), output.size());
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
    writeAll(output.data(), output.size(), false);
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
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    if (continued) {
        // Back from a stop: whoever had the terminal meanwhile may have changed its modes and content.
        // The modes to restore at the end stay those from the start. Continued in the background, the
        // program leaves the terminal to the shell until it is brought to the foreground (SIGCONT again).
        continued = 0;
        inBackground = !inForeground();
        if (!inBackground) {
            enterRawMode();
            afterResize();
        }
    }
    if (resized) {
        resized = 0;
        afterResize();
    }
}

void decodeInput(bool idle) {
    std::size_t used = platform::decodeKeys(input, idle, typed);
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

void installHandlers() {
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigfillset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    // A signal ignored by whoever started the program (nohup) stays ignored.
    auto ignored = [](int signalNumber) {
        struct sigaction current {};
        ::sigaction(signalNumber, nullptr, &current);
        return current.sa_handler == SIG_IGN;
    };
    for (int signalNumber : fatalSignals)
        if (!ignored(signalNumber)) ::sigaction(signalNumber, &fatal, nullptr);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        if (!ignored(signalNumber)) ::sigaction(signalNumber, &fatal, nullptr);
    if (!ignored(SIGPIPE)) {
        struct sigaction pipe {};
        pipe.sa_sigaction = onBrokenPipe;
        sigfillset(&pipe.sa_mask);
        pipe.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(SIGPIPE, &pipe, nullptr);
    }
    for (int signalNumber : stopSignals)
        if (!ignored(signalNumber)) installStopHandler(signalNumber);
    // Over a file-size limit a write fails (EFBIG) and is reported like a full disk, instead of the
    // signal ending the program with a file cut short.
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction wake {};
    wake.sa_handler = onWakeSignal;
    sigfillset(&wake.sa_mask);
    wake.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &wake, nullptr);
    ::sigaction(SIGCONT, &wake, nullptr);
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
    platform::useLocaleCharset(facts);
    platform::useTerminalAbilities(facts.repeatsGlyph, facts.erasesInBackground);
    return true;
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
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &savedModes) != 0) {
        if (ttyFd >= 0) ::close(ttyFd);
        ttyFd = -1;
        std::fprintf(stderr, "%s: this program needs a terminal\n", program_invocation_short_name);
        return false;
    }
    if (!terminalTypeFits()) {
        ::close(ttyFd);
        ttyFd = -1;
        return false;
    }
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "%s: cannot set up the terminal: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        return false;
    }
    output.reserve(8192);
    input.reserve(platform::maxPendingKeyBytes + 4096);
    installHandlers();
    if (!enterRawMode()) {
        std::fprintf(stderr, "%s: cannot set up the terminal: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        return false;
    }
    std::atexit(atExit);
    readWindowSize();
    // No alternate screen: what the terminal showed scrolls up into its scrollback, and the program's
    // screen starts at the top left.
    std::string push = "\x1b[" + std::to_string(windowRows) + ";1H" + std::string(static_cast<std::size_t>(windowRows), '\n');
    writeAll(push.data(), push.size());
    afterResize();
    return true;
}

int waitKey() {
    for (;;) {
        if (keyWaiting()) return takeKey();
        // Take in what has already arrived before drawing, so typed-ahead keys are served first
        // and a paste does not cost one drawing per character.
        if (resized || continued) handleWakeups();
        while (!keyWaiting() && readInput()) {
        }
        if (keyWaiting()) return takeKey();
        draw();
        pollfd fds[2] = {{ttyFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        int timeout = input.empty() ? -1 : escapeWaitMs;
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

void showScreen() {
    if (resized || continued) handleWakeups();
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
}

bool consoleIsTerminal() { return ::isatty(0) && ::isatty(1); }

void endProgram(int status) {
    if (rawModeOn && !tooSmall) {
        if (bellPending) writeAll("\a", 1, false);
        drawClosingScreen();
        placePromptAfterScreen();
    }
    runEndCleanup();
    restoreTerminalNow();
    std::exit(status);
}

void setEndCleanup(void (*cleanup)()) { endCleanup = cleanup; }

} // namespace platform
