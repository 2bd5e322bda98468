#include "testsupport/cups_scheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "testsupport/poll.h"
#include "testsupport/scratchfolder.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// A connect is the whole test: no request is sent, and the connection is closed at once. Until
// cupsd has bound the path and listens there, connect fails, so start() can call this over and
// over.
bool socketAnswers(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so sun_path always ends in a null byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// cupsd and the admin commands live in sbin, which a user's PATH may lack.
void addSbinToPath() {
    const char* path = std::getenv("PATH");
    // Appended, so a command found in the user's own PATH still comes first. With PATH unset the
    // result is /usr/bin:/bin:/usr/sbin:/sbin. It is called in forked children only, which leaves
    // the test's own PATH alone.
    const std::string withSbin = std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
    ::setenv("PATH", withSbin.c_str(), 1);
}

// Runs argv with its output in log; no shell, so names are never split or expanded.
int runCommand(const std::vector<std::string>& argv, const std::string& log, const std::string& server) {
    pid_t child = ::fork();
    if (child == 0) {
        // The commands of one scheduler share this log, so each adds to its end. When it cannot be
        // opened, the command still runs, with the output it inherited.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        addSbinToPath();
        std::vector<char*> args;
        // execvp wants non-const pointers but does not write through them. They point into argv,
        // which stays alive until the exec.
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // The exit code when the command ended by itself, 127 if it could not be executed, and -1 when
    // the fork or the wait failed or a signal ended it. Callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the end, where the latest messages stand: a log of 2500 bytes loses its first 500.
std::string tail(const std::string& text) { return text.size() > 2000 ? text.substr(text.size() - 2000) : text; }

// The smallest PPD that CUPS takes: one page size and a filter for text/plain (and for PostScript,
// when the queue takes it too).
std::string ppdFor(const std::string& filter, bool postScript) {
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"PLAIN.PPD\"\n"
           "*Manufacturer: \"Test\"\n"
           "*Product: \"(Plain text)\"\n"
           "*ModelName: \"Plain text\"\n"
           "*ShortNickName: \"Plain text\"\n"
           "*NickName: \"Plain text\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n"
           "*Throughput: \"1\"\n"
           "*cupsFilter: \"text/plain 0 " +
           filter + "\"\n" + (postScript ? "*cupsFilter: \"application/postscript 0 " + filter + "\"\n" : std::string()) +
           "*OpenUI *PageSize: PickOne\n"
           "*DefaultPageSize: Letter\n"
           "*PageSize Letter: \"\"\n"
           "*CloseUI: *PageSize\n"
           "*DefaultImageableArea: Letter\n"
           "*ImageableArea Letter: \"0 0 612 792\"\n"
           "*DefaultPaperDimension: Letter\n"
           "*PaperDimension Letter: \"612 792\"\n";
}

} // namespace

// Under /tmp whatever TMPDIR says: the socket's path must fit a unix address.
CupsScheduler::CupsScheduler() : scratch("cups_test", "/tmp") {
    // Leaves folder empty, which start() checks for and reports.
    if (scratch.path.empty()) return;
    folder = scratch.path.string();
    socket = folder + "/cups.sock";
    // cupsd runs filters as lp and refuses files that others could change: readable, root's own.
    ::chmod(folder.c_str(), 0755);
    // The configuration names spool, cache, state, tmp, log and ssl. addQueue() fills bin and ppd
    // and points its queues into out; client and home are for clientEnvironment().
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "out", "bin", "ppd", "client", "home", "ssl"})
        fs::create_directory(folder + "/" + sub);
}

// With pid at -1 there is nothing to stop: start() was not called, could not fork, or has already
// reaped a cupsd that ended early. Otherwise cupsd gets five seconds to end on SIGTERM before
// SIGKILL, and either way it is waited for, so no zombie stays behind.
CupsScheduler::~CupsScheduler() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        if (!pollFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    // The scheduler gone, the scratch folder takes everything in it with it.
}

bool CupsScheduler::canRun() { return ::geteuid() == 0; }

bool CupsScheduler::start() {
    if (folder.empty()) {
        reason = "no temporary folder";
        return false;
    }
    // Only the socket is listened on, so no TCP port is taken and several schedulers can run side
    // by side. MaxLogSize 0 turns log rotation off, which keeps error_log in one piece for the
    // message of a failed start. No authentication is asked for, so the admin commands run without
    // a password prompt.
    writeFile(folder + "/cupsd.conf", "Listen " + socket +
                                          "\n"
                                          "LogLevel info\n"
                                          "MaxLogSize 0\n"
                                          "Browsing No\n"
                                          "BrowseLocalProtocols none\n"
                                          "WebInterface No\n"
                                          "DefaultAuthType None\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // FileDevice Yes is what lets addQueue() use a file: device; CUPS refuses such queues
    // otherwise.
    writeFile(folder + "/cups-files.conf", "ServerRoot " + folder + "\nRequestRoot " + folder + "/spool\nCacheDir " +
                                               folder + "/cache\nStateDir " + folder + "/state\nTempDir " + folder +
                                               "/tmp\nErrorLog " + folder + "/log/error_log\nAccessLog " + folder +
                                               "/log/access_log\nPageLog " + folder + "/log/page_log\nPrintcap " +
                                               folder + "/printcap\nServerKeychain " + folder +
                                               "/ssl\nCreateSelfSignedCerts no\nFileDevice Yes\nSystemGroup root\n");
    const std::string console = folder + "/log/cupsd.out";
    const std::string conf = folder + "/cupsd.conf";
    const std::string files = folder + "/cups-files.conf";
    // The -f below keeps cupsd in the foreground, so this pid is cupsd itself and can be signalled
    // and waited for directly.
    pid = ::fork();
    if (pid == 0) {
        // A test that dies must not leave its scheduler behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        addSbinToPath();
        ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        reason = "fork failed";
        return false;
    }
    bool exited = false;
    int status = 0;
    const bool answered = pollFor(
        [&] {
            // waitpid hands out the status of a child only once, so the result is kept in exited.
            // Ending the wait on it reports a cupsd that rejects its configuration at once, not
            // after the full 15 seconds.
            if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
            return exited || socketAnswers(socket);
        },
        15000);
    if (!answered || exited) {
        // The child is already reaped and its number may be given to another process, so the
        // destructor must not signal it. A cupsd that runs but did not answer keeps its pid and is
        // stopped there.
        if (exited) pid = -1;
        reason = std::string(exited ? "cupsd ended at start" : "cupsd did not answer") + ":\n" +
                 tail(readFile(console)) + tail(readFile(folder + "/log/error_log"));
        return false;
    }
    return true;
}

bool CupsScheduler::addQueue(const std::string& name, const std::string& filterReport) {
    return addQueueTaking(name, filterReport, false);
}

bool CupsScheduler::addPostScriptQueue(const std::string& name) { return addQueueTaking(name, "", true); }

bool CupsScheduler::addQueueTaking(const std::string& name, const std::string& filterReport, bool postScript) {
    const std::string filter = folder + "/bin/" + name + "-filter";
    // A filter gets: job, user, title, copies, options and the file, or the document on its input.
    writeFile(filter, "#!/bin/sh\n" + (filterReport.empty() ? std::string() : "echo '" + filterReport + "' >&2\n") +
                          "if [ -n \"$6\" ]; then exec cat \"$6\"; fi\nexec cat\n");
    ::chmod(filter.c_str(), 0755);
    const std::string ppd = folder + "/ppd/" + name + ".ppd";
    writeFile(ppd, ppdFor(filter, postScript));
    return admin({"lpadmin", "-p", name, "-E", "-v", "file://" + output(name), "-P", ppd});
}

std::string CupsScheduler::output(const std::string& name) const { return folder + "/out/" + name + ".txt"; }

bool CupsScheduler::admin(std::vector<std::string> command) {
    // The options go right behind the program's name: lpadmin -p office becomes lpadmin -h socket
    // -p office. The command must therefore hold at least that name.
    command.insert(command.begin() + 1, {"-h", socket});
    return runCommand(command, folder + "/log/commands", socket) == 0;
}

bool CupsScheduler::printSeedJob(const std::string& queue) {
    // Counts jobs in every state, while the wait below counts completed ones. With 2 jobs listed
    // before, it waits for 3 completed, so the earlier two have to complete as well.
    const std::size_t before = jobs(queue).size();
    const std::string seed = folder + "/seed.txt";
    writeFile(seed, "seed\r\n");
    return admin({"lp", "-d", queue, seed}) && waitForJobs(queue, before + 1);
}

std::vector<CupsJob> CupsScheduler::jobs(const std::string& queue) const {
    std::vector<CupsJob> found;
    // A host that starts with a slash is taken as a unix socket, and the port then plays no part.
    // No connection gives an empty list, the same as a queue without jobs.
    http_t* http = httpConnect2(socket.c_str(), 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (http == nullptr) return found;
    cups_job_t* list = nullptr;
    // The 0 asks for the jobs of all users, and the last argument includes finished ones. On
    // failure the count is -1, so the loop does not run and the list stays empty.
    const int count = cupsGetJobs2(http, &list, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        found.push_back({list[i].id, list[i].title ? list[i].title : "", list[i].state == IPP_JSTATE_COMPLETED});
    cupsFreeJobs(count, list);
    httpClose(http);
    // Job ids grow as jobs are sent, so this order is oldest first however the server listed them.
    std::sort(found.begin(), found.end(), [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
    return found;
}

bool CupsScheduler::waitForJobs(const std::string& queue, std::size_t count, int timeoutMs) const {
    return pollFor(
        [&] {
            std::size_t completed = 0;
            // Each check fetches the list anew over its own connection. A fetch that fails counts
            // as no completed jobs and is simply tried again at the next check.
            for (const auto& job : jobs(queue)) completed += job.completed ? 1 : 0;
            return completed >= count;
        },
        timeoutMs);
}

std::vector<std::string> CupsScheduler::clientEnvironment() const {
    return {"CUPS_SERVER=" + socket, "CUPS_SERVERROOT=" + folder + "/client", "HOME=" + folder + "/home"};
}

// fd stays or becomes -1 when any step fails, which is what listening() tells. Nothing here calls
// accept, so a client's connect succeeds and its wait for an answer goes on.
SilentScheduler::SilentScheduler() : scratch("silent_cups", "/tmp") {
    if (scratch.path.empty()) return;
    socket = scratch.at("cups.sock");
    for (const char* sub : {"client", "home"}) fs::create_directory(scratch.path / sub);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    // A long backlog: every connection of a test is taken by the kernel and then left waiting.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        // Keeps the destructor from closing the same number again.
        fd = -1;
    }
}

SilentScheduler::~SilentScheduler() {
    if (fd >= 0) ::close(fd);
}

std::vector<std::string> SilentScheduler::clientEnvironment() const {
    return {"CUPS_SERVER=" + socket, "CUPS_SERVERROOT=" + scratch.at("client"), "HOME=" + scratch.at("home")};
}

} // namespace testsupport
