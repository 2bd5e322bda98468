/*
 * Runs a program on a pseudo-terminal and feeds what it writes there into a libvterm screen, so
 * that tests can check text, colours and cursor. start() opens the terminal, builds the screen and
 * forks; no thread reads in the background, so output is taken in only while a test calls
 * something that reads, such as pump(), waitUntil() or waitExit(). Each piece goes through feed()
 * into both the raw log and libvterm, whose callbacks record bells, scrolled lines and cursor
 * visibility in the session. reap() stores the exit status once, and the exit queries work from
 * that copy. runWithoutTerminal() stands apart and uses pipes.
 */
#include "testsupport/pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

#include "testsupport/poll.h"
#include "testsupport/utf8.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative: the result goes to poll as its timeout, where a negative number would mean
// waiting for ever.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// libvterm numbers the 16 colours in SGR order; the PC numbers them blue-first.
constexpr int pcOfSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives 0 to 15 in the PC's order, -1 for the terminal's default colour and -2 for a colour
// outside the 16. SGR red, 1, becomes 4, and bright red, 9, becomes 8 + 4 = 12.
int pcColour(const VTermColor& colour, bool isForeground) {
    if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -2;
    int index = colour.indexed.idx;
    return index < 8 ? pcOfSgr[index] : 8 + pcOfSgr[index - 8];
}

// True when the process sleeps in the real terminal backend's wait for a key, as /proc tells it: in
// poll or ppoll on two descriptors with no time limit (the wait for the rest of an Esc sequence has
// one). A process that runs shows as "running" there.
bool asleepInKeyWait(pid_t pid) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
    if (file == nullptr) return false;
    long number = -1;
    unsigned long long fds = 0, count = 0, timeout = 0;
    // The file holds the call's number in decimal, then its arguments in hex. For a process that
    // runs, the word "running" fails at the first field, so fewer than four are read.
    const bool read = std::fscanf(file, "%ld %llx %llx %llx", &number, &fds, &count, &timeout) == 4;
    std::fclose(file);
    if (!read || count != 2) return false;
#ifdef SYS_poll
    // The argument is a 32-bit int in a 64-bit register, so only its lower half is compared. Some
    // architectures have no poll call, hence the #ifdef.
    if (number == SYS_poll) return (timeout & 0xffffffffULL) == 0xffffffffULL; // the int -1
#endif
    return number == SYS_ppoll && timeout == 0; // no timespec
}

// The pointers lead into program and args, which must outlive the result. The program's path also
// serves as argv[0].
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child's environment: ours, TERM=xterm and LC_ALL=C.UTF-8, then the extra entries (which win).
std::vector<std::string> environmentOf(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto overridden = [&](std::string_view entry) {
        // The name is compared with its equals sign, so that TERM= does not match TERMINFO=.
        auto name = entry.substr(0, entry.find('=') + 1);
        for (const auto& e : extra)
            if (std::string_view(e).substr(0, e.find('=') + 1) == name) return true;
        // The locale is the test's choice alone (LC_ALL=C.UTF-8 unless it names one).
        return name == "TERM=" || name == "LANG=" || name == "LC_ALL=" || name == "LC_CTYPE=";
    };
    // Overridden entries are left out, not followed by a second one: with a name listed twice,
    // which value counts would be up to the program.
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.emplace_back(*e);
    bool hasTerm = false;
    for (const auto& e : extra) hasTerm = hasTerm || e.rfind("TERM=", 0) == 0;
    if (!hasTerm) env.emplace_back("TERM=xterm");
    // The programs follow the locale's character set; the tests read UTF-8 unless they choose a locale.
    bool hasLocale = false;
    // Any of the three counts as the test's choice. LC_ALL overrules the other two, so adding it
    // beside a LANG from the test would undo that choice.
    for (const auto& e : extra)
        hasLocale = hasLocale || e.rfind("LANG=", 0) == 0 || e.rfind("LC_ALL=", 0) == 0 || e.rfind("LC_CTYPE=", 0) == 0;
    if (!hasLocale) env.emplace_back("LC_ALL=C.UTF-8");
    for (const auto& e : extra) env.push_back(e);
    return env;
}

// Runs in the forked child, so a file that cannot be opened ends the child with 126, apart from
// the 127 of a failed exec. An empty path leaves the stream on the terminal.
void redirect(const std::string& path, int fd, int flags) {
    if (path.empty()) return;
    int file = ::open(path.c_str(), flags, 0644);
    if (file < 0) ::_exit(126);
    ::dup2(file, fd);
    ::close(file);
}

// Adds one entry for each difference, such as "c_lflag 0x5 -> 0x1; ". The result is read off that
// text, so changes must come in empty.
bool sameTermios(const termios& a, const termios& b, std::string& changes) {
    char line[160];
    auto field = [&](const char* name, unsigned long x, unsigned long y) {
        if (x == y) return;
        std::snprintf(line, sizeof line, "%s %#lx -> %#lx; ", name, x, y);
        changes += line;
    };
    field("c_iflag", a.c_iflag, b.c_iflag);
    field("c_oflag", a.c_oflag, b.c_oflag);
    field("c_cflag", a.c_cflag, b.c_cflag);
    field("c_lflag", a.c_lflag, b.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] == b.c_cc[i]) continue;
        std::snprintf(line, sizeof line, "c_cc[%d] %u -> %u; ", i, a.c_cc[i], b.c_cc[i]);
        changes += line;
    }
    field("ispeed", cfgetispeed(&a), cfgetispeed(&b));
    field("ospeed", cfgetospeed(&a), cfgetospeed(&b));
    return changes.empty();
}

} // namespace

// The user pointer is the PtySession that start() registered, so the session must stay at the same
// address while its vt lives. Returning 1 tells libvterm that the event was handled.
struct Callbacks {
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* session = static_cast<PtySession*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorShown = value->boolean != 0;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtySession*>(user)->bellCount;
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell* cells, void* user) {
        std::string line;
        // A cell nobody wrote to holds 0 and becomes a space, so columns keep their places. Only
        // the first code point of a cell is kept.
        for (int col = 0; col < cols; ++col) appendUtf8(line, cells[col].chars[0] ? cells[col].chars[0] : U' ');
        static_cast<PtySession*>(user)->scrollback.push_back(line);
        return 1;
    }
    static void output(const char* bytes, std::size_t size, void* user) {
        // The terminal's answers (to status queries) go back to the program.
        auto* session = static_cast<PtySession*>(user);
        // libvterm calls this from inside feed(). After closeMaster() there is no one left to
        // answer.
        if (session->master >= 0) {
            ssize_t ignored = ::write(session->master, bytes, size);
            (void)ignored;
        }
    }
};

namespace {
// The slots are filled by position, in libvterm's order; a null one ignores its event. libvterm
// keeps the pointer to this table, so it has to outlive every session.
VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, Callbacks::setTermProp, Callbacks::bell, nullptr, Callbacks::pushLine, nullptr,
};
} // namespace

PtySession::PtySession() = default;

PtySession::~PtySession() {
    if (running()) {
        ::kill(pid, SIGKILL);
        // Blocking is fine here, since SIGKILL cannot be caught. It leaves no zombie behind.
        reap(true);
    }
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    if (vt) vterm_free(vt);
}

bool PtySession::start(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options) {
    // One session runs one program: vt stays set after closeMaster(), so a second start is refused
    // even then.
    if (master >= 0 || vt) return false;
    rowCount = options.rows;
    colCount = options.cols;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rowCount);
    size.ws_col = static_cast<unsigned short>(colCount);
    // The size is set at creation, so the program's first query already sees it. The parent keeps
    // its slave descriptor open too: termiosChanges() reads the settings through it after the
    // program has gone.
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::tcgetattr(slave, &before);

    vt = vterm_new(rowCount, colCount);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, Callbacks::output, this);
    vs = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(vs, &screenCallbacks, this);
    vterm_screen_reset(vs, 1);

    // Built before the fork, so the child only has to use them. envp points into envStrings, which
    // must not change from here on.
    auto argv = argvOf(program, args);
    auto envStrings = environmentOf(options.env);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid = ::fork();
    if (pid < 0) return false;
    // setsid comes first because only a session leader without a terminal can take one as its
    // controlling terminal. The original pair is close-on-exec, so the program is left with the
    // copies at 0, 1 and 2.
    if (pid == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        // After the dup2 calls, so a file replaces the terminal for its own stream only. Before
        // the change of folder and user, so paths are resolved from the test's folder and opened
        // with the test's rights.
        redirect(options.stdinPath, 0, O_RDONLY);
        redirect(options.stdoutPath, 1, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(options.stderrPath, 2, O_WRONLY | O_CREAT | O_TRUNC);
        // Blocked and ignored signals survive an exec. Without this reset, a SIGINT ignored by the
        // test runner would be ignored by the program as well.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // For SIGKILL and SIGSTOP the call fails and changes nothing.
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
        // Groups, then gid, then uid: once the uid is given up, the process may no longer change
        // the others. A negative value leaves that id as it is.
        if (options.gid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.gid)) != 0))
            ::_exit(126);
        if (options.uid >= 0 && ::setuid(static_cast<uid_t>(options.uid)) != 0) ::_exit(126);
        if (!options.before.empty()) {
            // Opened by name, not written to descriptor 1, so the text reaches the terminal even
            // when stdout goes to a file. It comes before the exec and so ahead of the program's
            // own output.
            int tty = ::open("/dev/tty", O_WRONLY);
            if (tty >= 0) {
                ssize_t ignored = ::write(tty, options.before.data(), options.before.size());
                (void)ignored;
                ::tcdrain(tty);
                ::close(tty);
            }
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return true;
}

void PtySession::feed(const char* bytes, std::size_t size) {
    // The raw bytes are kept beside the screen for requests that leave nothing visible there, as
    // pasteMarksAsked() looks for.
    written.append(bytes, size);
    vterm_input_write(vt, bytes, size);
}

// Reads what the program wrote, waiting up to timeoutMs for the first bytes. True when bytes came.
bool PtySession::readAvailable(int timeoutMs) {
    if (master < 0) {
        ::poll(nullptr, 0, timeoutMs); // nothing to read any more: just let the time pass
        return false;
    }
    pollfd fd{master, POLLIN, 0};
    // A timeout and an interrupting signal both count as no bytes; callers with a deadline just
    // call again.
    if (::poll(&fd, 1, timeoutMs) <= 0) return false;
    bool got = false;
    char buffer[8192];
    // The master is non-blocking, so after the one wait above this takes all there is and then
    // stops instead of hanging.
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // EAGAIN: drained; EIO: nothing left on the slave side
    }
    return got;
}

void PtySession::reap(bool block) {
    // The status can be collected only once, and afterwards the number may belong to another
    // process, so an ended child is not waited for again.
    if (pid <= 0 || ended) return;
    int status = 0;
    pid_t done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    // With WNOHANG a program that still runs gives 0, which leaves everything unchanged.
    if (done == pid) {
        ended = true;
        waitStatus = status;
    }
}

// Returns once all bytes are written, or drops the rest when the program has ended or the terminal
// reports an error other than a full queue.
void PtySession::send(std::string_view bytes) {
    if (master < 0) return;
    while (!bytes.empty()) {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;
        // The terminal's input queue is full: keep the program's output flowing while it reads.
        reap(false);
        if (ended) return;
        // Waiting for room alone could hang: a program stuck on writing its output does not get to
        // reading its input. So output is taken in as well, and the 100 ms limit brings the loop
        // back to see whether the program has ended.
        pollfd fds[1] = {{master, POLLIN | POLLOUT, 0}};
        ::poll(fds, 1, 100);
        if (fds[0].revents & POLLIN) readAvailable(0);
    }
}

void PtySession::sendEsc() {
    send("\x1b");
    // The pause lets the program give up waiting for the rest of a sequence; a key sent right
    // behind could be read as part of one.
    pump(150);
}

// Takes the whole time even when output comes early. The first read makes pump(0) useful: it takes
// in what is already there.
void PtySession::pump(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    readAvailable(0);
    while (msLeft(deadline) > 0) readAvailable(msLeft(deadline));
}

bool PtySession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // The first check then sees the current screen, even with a timeout of 0.
    readAvailable(0);
    // Each wait ends with the program's next output, or after a short while without any, so that
    // conditions on the process are seen too.
    return testsupport::pollFor(condition, timeoutMs, [this](int milliseconds) {
        readAvailable(milliseconds);
        reap(false);
    });
}

bool PtySession::waitIdle(std::uint64_t readAtLeast, int timeoutMs) {
    // Both halves are needed. Asleep alone could be the sleep from before the input arrived; the
    // count alone could be a program that has read the key and is still drawing.
    if (!waitUntil([&] { return bytesReadByProgram() >= readAtLeast && asleepInKeyWait(pid); }, timeoutMs)) return false;
    // Asleep, it has written all it drew; a read on the master side takes in what the kernel still
    // passes on.
    while (readAvailable(0)) {
    }
    return true;
}

// Counts what the program has read from anywhere, its libraries and files included, so only growth
// has a meaning: with 5000 before and 3 bytes sent, wait for 5003. It is 0 when the program has
// ended or the file cannot be read.
std::uint64_t PtySession::bytesReadByProgram() const {
    if (pid <= 0 || ended) return 0;
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
    if (file == nullptr) return 0;
    unsigned long long bytes = 0;
    const bool read = std::fscanf(file, "rchar: %llu", &bytes) == 1;
    std::fclose(file);
    return read ? bytes : 0;
}

bool PtySession::waitForText(std::string_view utf8, int timeoutMs) {
    return waitUntil([&] { return contains(utf8); }, timeoutMs);
}

bool PtySession::waitForTextAt(int row, int col, std::string_view utf8, int timeoutMs) {
    return waitUntil(
        [&] {
            std::string text;
            // Gathers cells until there are as many bytes as in the text sought. For the three
            // bytes of "é1" that is two cells. A text that would run past the last column does not
            // match.
            for (int c = col; c < colCount && text.size() < utf8.size(); ++c) appendUtf8(text, glyph(row, c));
            return text == utf8;
        },
        timeoutMs);
}

// Places outside the screen, and any place before start(), read as a space, the same as an empty
// cell.
char32_t PtySession::glyph(int row, int col) const {
    VTermScreenCell cell{};
    if (!vs || !vterm_screen_get_cell(vs, VTermPos{row, col}, &cell)) return U' ';
    return cell.chars[0] ? cell.chars[0] : U' ';
}

std::string PtySession::rowText(int row) const {
    std::string text;
    for (int col = 0; col < colCount; ++col) appendUtf8(text, glyph(row, col));
    return text;
}

std::string PtySession::screenText() const {
    std::string text;
    for (int row = 0; row < rowCount; ++row) text += rowText(row) + "\n";
    return text;
}

// Looks at one row at a time, so a text that wraps onto the next row is not found.
bool PtySession::contains(std::string_view utf8) const {
    for (int row = 0; row < rowCount; ++row)
        if (rowText(row).find(utf8) != std::string::npos) return true;
    return false;
}

// -2 covers a place outside the screen as well as a colour that is not one of the 16.
int PtySession::foreground(int row, int col) const {
    VTermScreenCell cell{};
    if (!vs || !vterm_screen_get_cell(vs, VTermPos{row, col}, &cell)) return -2;
    return pcColour(cell.fg, true);
}

int PtySession::background(int row, int col) const {
    VTermScreenCell cell{};
    if (!vs || !vterm_screen_get_cell(vs, VTermPos{row, col}, &cell)) return -2;
    return pcColour(cell.bg, false);
}

bool PtySession::blink(int row, int col) const {
    VTermScreenCell cell{};
    if (!vs || !vterm_screen_get_cell(vs, VTermPos{row, col}, &cell)) return false;
    return cell.attrs.blink != 0;
}

// Needs the emulator, so start() must have been called; unlike glyph(), there is no fallback.
int PtySession::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row;
}

int PtySession::cursorCol() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col;
}

// The colour the next character would be written in, not that of a cell: it tells what the program
// left set.
int PtySession::penForeground() const {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(vt), VTERM_ATTR_FOREGROUND, &value);
    return pcColour(value.color, true);
}

int PtySession::penBackground() const {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(vt), VTERM_ATTR_BACKGROUND, &value);
    return pcColour(value.color, false);
}

// Output drawn for the old size is taken in first, while the screen still has that size. The
// emulator changes before the terminal does, because the ioctl makes the kernel send SIGWINCH and
// the redraw it brings must meet the new size.
void PtySession::resize(int newRows, int newCols) {
    readAvailable(0);
    rowCount = newRows;
    colCount = newCols;
    vterm_set_size(vt, newRows, newCols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(newRows);
    size.ws_col = static_cast<unsigned short>(newCols);
    ::ioctl(master, TIOCSWINSZ, &size);
}

void PtySession::signal(int signalNumber) {
    if (running()) ::kill(pid, signalNumber);
}

// Closing the master hangs up the terminal, as when its window is closed. What was written until
// then is read first, since it cannot be reached later; the screen stays available for checks.
void PtySession::closeMaster() {
    readAvailable(0);
    if (master >= 0) ::close(master);
    master = -1;
}

bool PtySession::waitExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        reap(false);
        if (ended) break;
        int left = msLeft(deadline);
        if (left == 0) return false;
        // Reads while it waits, because a program blocked on a full terminal could not end. Slices
        // of at most 20 ms notice an exit that comes without output; with 13 ms left it waits 13.
        readAvailable(left < 20 ? left : 20);
    }
    // The last output can still lie in the kernel after the exit, so it is drained before the test
    // looks at the screen.
    while (readAvailable(0)) {
    }
    return true;
}

bool PtySession::exitedWith(int code) const {
    return ended && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code;
}

// 0 stands for no signal, whether the program still runs or has exited by itself.
int PtySession::termSignal() const { return ended && WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0; }

std::string PtySession::exitDescription() const {
    if (!ended) return "running";
    if (WIFEXITED(waitStatus)) return "exit " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) return "signal " + std::to_string(WTERMSIG(waitStatus));
    return "status " + std::to_string(waitStatus);
}

bool PtySession::pasteMarksAsked() const {
    // The last request counts. The sequence searched for is 7 bytes long, and the byte behind it
    // decides: h switches the marks on, l switches them off.
    const std::size_t at = written.rfind("\x1b[?2004");
    return at != std::string::npos && at + 7 < written.size() && written[at + 7] == 'h';
}

// An empty result means the settings are again those read in start(), before the program ran.
std::string PtySession::termiosChanges() const {
    termios after{};
    if (slave < 0 || ::tcgetattr(slave, &after) != 0) return "terminal gone";
    std::string changes;
    sameTermios(before, after, changes);
    return changes;
}

bool DetachedRun::exitedWith(int code) const {
    return finished && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code;
}

// The child gets a session of its own and so has no controlling terminal to open. finished stays
// false when the setup fails or the time runs out; whatever output came until then is still
// returned.
DetachedRun runWithoutTerminal(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
    DetachedRun run;
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    auto argv = argvOf(program, args);
    pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    // Counts the pipes not yet at their end. A pipe ends only when every copy of its write end is
    // closed, which is why the parent closed its own above.
    int open = 2;
    while (open > 0 && msLeft(deadline) > 0) {
        if (::poll(fds, 2, msLeft(deadline)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    // A program may close its outputs well before it exits, so the exit is awaited separately,
    // under the same deadline. The check comes before the look at the clock, so a child that has
    // already ended counts as finished even when no time is left.
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.finished = true;
            run.waitStatus = status;
            break;
        }
        if (msLeft(deadline) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::usleep(1000);
    }
    return run;
}

} // namespace testsupport
