// The real terminal's signal handlers: the terminal given back on every way out and for every stop,
// and the wake-ups a resize or a continue sends to waitKey.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal_posix.h"

namespace {

using namespace platform::realterminal;

// Every signal whose default action ends the program: each restores the terminal first. The real-time
// signals (SIGRTMIN to SIGRTMAX) join them at start, as their numbers are known only then.
constexpr int fatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGTRAP, SIGSYS,
                                SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
// The signals that stop the program: the terminal goes back to the shell for the time of the stop.
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int wakePipe[2] = {-1, -1}; // written by the resize and continue handlers, read by waitKey
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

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
    bool tookTerminal = terminalTaken();
    if (tookTerminal && inForeground()) restoreTerminal();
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

// A signal ignored by whoever started the program (nohup) stays ignored.
bool ignoredAtStart(int signalNumber) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

} // namespace

namespace platform::realterminal {

void installHandlers() {
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigfillset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int signalNumber : fatalSignals)
        if (!ignoredAtStart(signalNumber)) ::sigaction(signalNumber, &fatal, nullptr);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        if (!ignoredAtStart(signalNumber)) ::sigaction(signalNumber, &fatal, nullptr);
    if (!ignoredAtStart(SIGPIPE)) {
        struct sigaction pipe {};
        pipe.sa_sigaction = onBrokenPipe;
        sigfillset(&pipe.sa_mask);
        pipe.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(SIGPIPE, &pipe, nullptr);
    }
    for (int signalNumber : stopSignals)
        if (!ignoredAtStart(signalNumber)) installStopHandler(signalNumber);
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

bool openWakePipe() { return ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0; }

void closeWakePipe() {
    for (int& end : wakePipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

int wakeupFd() { return wakePipe[0]; }

void drainWakeupPipe() {
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool wakeupPending() { return resized || continued; }

bool takeResized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

} // namespace platform::realterminal
