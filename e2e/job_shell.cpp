// A shell's job control in miniature, for the tests: runs a program as the terminal's foreground job,
// and when the job stops, takes the terminal back, says so and waits for a line before continuing it.
// It writes "JOB <pid>" first, "STOPPED <signal>" at every stop, and "EXIT <status>" or
// "SIGNAL <number>" at the end, and ends with the job's status.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const char* format, int value) {
    char line[64];
    int size = std::snprintf(line, sizeof line, format, value);
    ssize_t ignored = ::write(STDOUT_FILENO, line, static_cast<std::size_t>(size));
    (void)ignored;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // Handing the terminal back and forth from the background is what a shell does.
    ::signal(SIGTTOU, SIG_IGN);
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
    int go[2];
    if (::pipe(go) != 0) return 2;
    pid_t job = ::fork();
    if (job < 0) return 2;
    if (job == 0) {
        ::setpgid(0, 0);
        char byte;
        ::close(go[1]);
        if (::read(go[0], &byte, 1) != 1) ::_exit(127);
        ::signal(SIGTTOU, SIG_DFL);
        ::signal(SIGTTIN, SIG_DFL);
        ::signal(SIGTSTP, SIG_DFL);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    ::setpgid(job, job);
    say("JOB %d\r\n", job);
    ::tcsetpgrp(STDIN_FILENO, job);
    ssize_t ignored = ::write(go[1], "g", 1);
    (void)ignored;
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) < 0) return 2;
        if (WIFSTOPPED(status)) {
            ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
            say("STOPPED %d\r\n", WSTOPSIG(status));
            char line[64];
            if (::read(STDIN_FILENO, line, sizeof line) <= 0) return 2;
            ::tcsetpgrp(STDIN_FILENO, job);
            ::kill(-job, SIGCONT);
            continue;
        }
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        if (WIFSIGNALED(status)) {
            say("SIGNAL %d\r\n", WTERMSIG(status));
            return 128 + WTERMSIG(status);
        }
        say("EXIT %d\r\n", WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
}
