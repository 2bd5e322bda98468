// The real printer port: the route to the printer chosen at first use; a card appended whole to a
// file under its lock, written byte by byte to a device or FIFO, or sent to a CUPS destination as
// one job.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/cupsqueue.h"
#include "platform/fileio.h"
#include "platform/printer.h"
#include "platform/printer_testing.h"

namespace platform {

namespace {

const char* const printerPaths[] = {"/dev/lp0", "/dev/usb/lp0"};
std::vector<std::string> testPaths;
std::string chosenDestination;

// The environment, after the command line: the program's own setting, which the program names and
// which may hold a path, then lp's and lpr's, which name CUPS destinations only.
const char* ownVariable = nullptr;
constexpr const char* deskVariables[] = {"LPDEST", "PRINTER"};

// The beginnings that make a chosen value a path; the rest of the value follows them unchanged.
struct PathForm {
    std::string_view start;
    bool fromHome; // "~/": the rest is under HOME
};
constexpr PathForm pathForms[] = {
    {"/", false},
    {"./", false},
    {"../", false},
    {"~/", true},
};

const char* environmentValue(const char* variable) { return std::getenv(variable); }

// How long a card may wait for a CUPS scheduler in all (10 seconds), and a look at a chosen queue at
// the start (2 seconds). libcups's own wait of up to a second for a "100 Continue" to a request sent
// as the time runs out is not bounded by the deadline, so the card's deadline leaves that second.
constexpr auto cardWait = std::chrono::seconds(9);
constexpr auto startWait = std::chrono::seconds(2);

bool toQueue = false;
std::string queueName;       // the CUPS destination the card goes to
std::string destinationName; // the destination as the reports name it, with where it came from
std::string refusalReason;

int port = -1;
bool portIsDevice = false; // a character device answers status requests; a FIFO or a file does not
bool portIsFile = false;   // a plain file takes each card whole, under its lock
bool abortOnError = false;
bool closeRegistered = false;

// The status lines, checked in this order when the port reports them.
struct StatusRule {
    int bit;
    bool failsWhenSet;
    PrinterStatus result;
};
constexpr StatusRule statusRules[] = {
    {LP_POUTPA, true, PrinterStatus::outOfPaper},
    {LP_PSELECD, false, PrinterStatus::timeout}, // not selected: off line
    {LP_PERRORP, false, PrinterStatus::fault},   // the error line is active low
};

// A printer port answers status requests; on it ENOSPC is the driver's word for no paper. Anywhere
// else (a full device or file system, the file-size limit) it is a full disk.
struct ErrnoRule {
    int error;
    PrinterStatus onPrinterPort;
    PrinterStatus elsewhere;
};
constexpr ErrnoRule errnoRules[] = {
    {ENOSPC, PrinterStatus::outOfPaper, PrinterStatus::diskFull},
    {EFBIG, PrinterStatus::diskFull, PrinterStatus::diskFull},
    {EDQUOT, PrinterStatus::diskFull, PrinterStatus::diskFull},
    {ETIMEDOUT, PrinterStatus::timeout, PrinterStatus::timeout},
    {EAGAIN, PrinterStatus::timeout, PrinterStatus::timeout},
    {EBUSY, PrinterStatus::timeout, PrinterStatus::timeout},
    // The device went away, or a FIFO lost its reader: the system no longer takes bytes.
    {ENODEV, PrinterStatus::unavailable, PrinterStatus::unavailable},
    {ENXIO, PrinterStatus::unavailable, PrinterStatus::unavailable},
    {EPIPE, PrinterStatus::unavailable, PrinterStatus::unavailable},
};

// A path the user chose may name a file to keep the cards in that does not exist yet, so it is made;
// the ports tried by default are only ever opened, never made as files.
enum class Missing { fails, isMade };

int openPath(const char* path, Missing missing) {
    // Non-blocking for the open alone, so a FIFO without a reader fails instead of waiting forever.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (missing == Missing::isMade ? O_CREAT : 0);
    int fd = ::open(path, flags, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return -1;
    }
    // A device or FIFO stays non-blocking, so that one that takes nothing can be waited on with the
    // break key at hand; a file is written in one go.
    if (S_ISREG(info.st_mode)) ::fcntl(fd, F_SETFL, (::fcntl(fd, F_GETFL) & ~O_NONBLOCK) | O_APPEND);
    portIsDevice = S_ISCHR(info.st_mode);
    portIsFile = S_ISREG(info.st_mode);
    return fd;
}

std::string systemReason(int error) { return std::strerror(error); }

// A name or the printer's words as a failure report shows them.
std::string shown(std::string_view text) { return escapedForMessage(text); }

// Appends the card to a plain file in one write under an exclusive lock, so that cards of runs
// printing to the file at the same moment never mix. A write that fails partway is cut back to the
// size before the card, so the file never keeps a piece of one.
PrinterStatus appendWhole(int fd, std::string_view card, std::string& reason) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) break; // a file system without locks still takes the card
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    const int error = writeAll(fd, card.data(), card.size());
    const bool cutBack = error == 0 || (sized && ::ftruncate(fd, before.st_size) == 0);
    ::flock(fd, LOCK_UN);
    if (error == 0) return PrinterStatus::ok;
    reason = systemReason(error);
    if (!cutBack) reason += "; the part written could not be cut away";
    return printerFailureOf(error, -1);
}

// A device or FIFO takes the card one byte at a time, as a port is written. One that takes no byte
// for as long as a queue may keep a card (a printer switched off, a port nobody reads) has timed
// out, and the break key breaks the wait off. The system's words for a failure go with it, except on
// a printer port, whose status lines say it better (its ENOSPC is paper).
PrinterStatus writeBytes(int fd, std::string_view card, bool (*stopRequested)(), std::string& reason) {
    auto lastTaken = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < card.size();) {
        const ssize_t done = ::write(fd, card.data() + at, 1);
        if (done == 1) {
            ++at;
            lastTaken = std::chrono::steady_clock::now();
            continue;
        }
        const int error = done == 0 ? ENOSPC : errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            if (stopRequested != nullptr && stopRequested()) {
                reason = "sending broken off";
                return PrinterStatus::stopped;
            }
            if (std::chrono::steady_clock::now() - lastTaken >= cardWait) {
                reason = "no byte taken for " + std::to_string(cardWait.count()) + " s";
                return PrinterStatus::timeout;
            }
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        int status = 0;
        if (!portIsDevice || ::ioctl(fd, LPGETSTATUS, &status) != 0) status = -1;
        if (status < 0) reason = systemReason(error);
        return printerFailureOf(error, status);
    }
    return PrinterStatus::ok;
}

// Where a choice came from, as the reports say it after the destination's name.
std::string fromOrigin(const std::string& origin) { return origin.empty() ? std::string() : ", from " + origin; }

// The port closed after a card that was not taken; the name and the words of the failure stay for
// its report.
void closePort() {
    toQueue = false;
    if (port < 0) return;
    if (abortOnError) ::ioctl(port, LPABORT, 0);
    ::close(port);
    port = -1;
    abortOnError = false;
    portIsDevice = false;
    portIsFile = false;
}

bool openPorts() {
    std::vector<std::string> paths = testPaths;
    if (paths.empty()) paths.assign(std::begin(printerPaths), std::end(printerPaths));
    destinationName.clear();
    for (const auto& path : paths) {
        if ((port = openPath(path.c_str(), Missing::fails)) >= 0) {
            destinationName = shown(path);
            return true;
        }
        destinationName += (destinationName.empty() ? "" : ", ") + shown(path);
    }
    if (refusalReason.empty()) refusalReason = "no CUPS default and no printer device";
    return false;
}

bool openRoute(const PrinterRoute& route, const CupsWait& wait) {
    refusalReason.clear();
    switch (route.kind) {
    case RouteKind::path:
        destinationName = shown(route.name) + fromOrigin(route.origin);
        port = openPath(route.name.c_str(), Missing::isMade);
        if (port < 0) refusalReason = systemReason(errno);
        return port >= 0;
    case RouteKind::queue:
        queueName = route.name;
        destinationName = shown(route.name) + fromOrigin(route.origin);
        toQueue = true;
        return true;
    case RouteKind::cupsDefaultThenPorts:
        // A scheduler that does not answer is said if no port opens either; a stop asked for while
        // it was asked sends the card nowhere.
        queueName = cupsDefaultDestination(wait, refusalReason);
        refusalReason = shown(refusalReason);
        if (wait.stopRequested != nullptr && wait.stopRequested()) return false;
        destinationName = queueName.empty() ? "the CUPS default" : shown(queueName) + ", the CUPS default";
        toQueue = !queueName.empty();
        return toQueue || openPorts();
    }
    return false;
}

// A FIFO whose reader, or a scheduler that, went away, or a file past the size limit, must give an
// error, not end the program: asked before anything is written, a kept card included.
void writeErrorsAsErrors() {
    for (int number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        if (current.sa_handler == SIG_DFL) ::signal(number, SIG_IGN);
    }
}

bool openPrinter(const CupsWait& wait) {
    const PrinterRoute route = choosePrinterRoute(chosenDestination, environmentValue);
    if (!openRoute(route, wait)) return false;
    // The kernel's drivers retry a failing printer for ever unless told to give up with an error.
    abortOnError = portIsDevice && ::ioctl(port, LPABORT, 1) == 0;
    if (!closeRegistered) std::atexit(printerClose);
    closeRegistered = true;
    return true;
}

// A value that may be a path; home is where "~/" leads.
PrinterRoute routeOf(std::string_view value, const char* home, const char* origin) {
    if (std::optional<std::string> path = printerPathOf(value, home)) return {RouteKind::path, *path, origin};
    return {RouteKind::queue, std::string(value), origin};
}

bool isUnderDev(const std::string& path) { return path.starts_with("/dev/"); }

// The terminal the program draws on: /dev/tty, or the device of a standard stream that is one.
bool isOwnTerminal(const struct stat& info) {
    if (!S_ISCHR(info.st_mode)) return false;
    struct stat terminal {};
    if (::stat("/dev/tty", &terminal) == 0 && terminal.st_rdev == info.st_rdev) return true;
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::isatty(stream) && ::fstat(stream, &terminal) == 0 && terminal.st_rdev == info.st_rdev) return true;
    return false;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The choice the program's user made on purpose, if any: the command line, then the program's own
// variable. The desk's general settings (LPDEST, PRINTER, the CUPS default) come after it.
std::optional<PrinterRoute> deliberateRoute(std::string_view chosen, const char* (*lookup)(const char* variable)) {
    if (!chosen.empty()) return routeOf(chosen, lookup("HOME"), "-P");
    const char* value = ownVariable == nullptr ? nullptr : lookup(ownVariable);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return routeOf(value, lookup("HOME"), ownVariable);
}

// The folder nearest the path that exists, for telling a missing folder from a file in its place.
std::string nearestExisting(std::string folder) {
    struct stat info {};
    while (::stat(folder.c_str(), &info) != 0 && errno == ENOTDIR) folder = folderOf(folder);
    return folder;
}

CupsWait startLook() { return {std::chrono::steady_clock::now() + startWait, nullptr}; }

} // namespace

std::optional<std::string> printerPathOf(std::string_view value, const char* home) {
    for (const PathForm& form : pathForms) {
        if (!value.starts_with(form.start)) continue;
        if (!form.fromHome) return std::string(value);
        if (home == nullptr || *home == '\0') return std::string();
        return std::string(home) + std::string(value.substr(1));
    }
    return std::nullopt;
}

PrinterChoice checkPrinterPath(const std::string& path, std::string& folder) {
    folder = folderOf(path);
    if (path.empty()) return PrinterChoice::noHome;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (isOwnTerminal(info)) return PrinterChoice::ownTerminal;
        if (S_ISDIR(info.st_mode)) return PrinterChoice::isAFolder;
        if (::access(path.c_str(), W_OK) != 0) return PrinterChoice::notWritable;
        return PrinterChoice::usable;
    }
    // Devices are the system's to make: a missing one is a printer not plugged in, not a file to make.
    if (isUnderDev(path)) {
        folder = path;
        return PrinterChoice::missingDevice;
    }
    if (::stat(folder.c_str(), &info) != 0 && errno == ENOTDIR) {
        folder = nearestExisting(folder);
        return PrinterChoice::notAFolder;
    }
    if (::stat(folder.c_str(), &info) != 0) return PrinterChoice::missingFolder;
    if (!S_ISDIR(info.st_mode)) return PrinterChoice::notAFolder;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return PrinterChoice::readOnlyFolder;
    return PrinterChoice::usable;
}


PrinterChoiceCheck checkChosenPrinter() {
    PrinterChoiceCheck check;
    check.fromCommandLine = !chosenDestination.empty();
    const std::optional<PrinterRoute> route = deliberateRoute(chosenDestination, environmentValue);
    if (!route) return check;
    check.chosen = shown(check.fromCommandLine ? chosenDestination : std::string(environmentValue(ownVariable)));
    check.name = shown(route->name);
    if (route->kind == RouteKind::path) {
        std::string folder;
        check.verdict = checkPrinterPath(route->name, folder);
        check.folder = shown(folder);
    } else if (cupsKnowsDestination(route->name, startLook()) == QueueKnown::no) {
        // A scheduler that does not answer now may by the time the card is done.
        check.verdict = PrinterChoice::unknownQueue;
    }
    return check;
}

PrinterStatus printerFailureOf(int error, int lpStatus) {
    if (lpStatus >= 0)
        for (const auto& rule : statusRules)
            if (((lpStatus & rule.bit) != 0) == rule.failsWhenSet) return rule.result;
    for (const auto& rule : errnoRules)
        if (rule.error == error) return lpStatus >= 0 ? rule.onPrinterPort : rule.elsewhere;
    return PrinterStatus::ioError;
}

PrinterRoute choosePrinterRoute(std::string_view chosen, const char* (*lookup)(const char* variable)) {
    if (std::optional<PrinterRoute> route = deliberateRoute(chosen, lookup)) return *route;
    for (const char* variable : deskVariables) {
        const char* value = lookup(variable);
        if (value != nullptr && *value != '\0') return {RouteKind::queue, value, variable};
    }
    return {RouteKind::cupsDefaultThenPorts, {}, {}};
}

PrinterStatus printerSendCard(std::string_view card, std::string_view title, bool (*stopRequested)()) {
    const CupsWait wait{std::chrono::steady_clock::now() + cardWait, stopRequested};
    writeErrorsAsErrors();
    // Open means a port or a queue: a route that failed left neither, so the next card tries again.
    if (port < 0 && !toQueue && !openPrinter(wait)) {
        const bool stopped = wait.stopRequested != nullptr && wait.stopRequested();
        return stopped ? PrinterStatus::stopped : PrinterStatus::unavailable;
    }
    PrinterStatus status = PrinterStatus::ok;
    if (toQueue) {
        status = cupsPrintJob(queueName, title, card, wait, refusalReason);
        refusalReason = shown(refusalReason);
    } else if (portIsFile) {
        status = appendWhole(port, card, refusalReason);
    } else {
        refusalReason.clear();
        status = writeBytes(port, card, stopRequested, refusalReason);
    }
    // A file is opened afresh for each card: one printed and put away (moved or removed) since the
    // last card is made again, so the next card neither follows it nor goes nowhere.
    if (status != PrinterStatus::ok || portIsFile) closePort();
    return status;
}

PrinterStatus printerKeepCard(const std::string& path, std::string_view card, std::string& fullPath) {
    destinationName = shown(path);
    refusalReason.clear();
    writeErrorsAsErrors();
    // Non-blocking for the open alone, so a FIFO of that name without a reader fails at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        refusalReason = systemReason(errno);
        return PrinterStatus::unavailable;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const PrinterStatus status = appendWhole(fd, card, refusalReason);
    ::close(fd);
    if (status != PrinterStatus::ok) return status;
    char resolved[PATH_MAX];
    fullPath = shown(::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path);
    return status;
}

void printerClose() {
    refusalReason.clear();
    closePort();
}

void setPrinterDestination(const char* destination) { chosenDestination = destination; }

void setPrinterVariable(const char* variable) { ownVariable = variable; }

std::string_view printerDestinationName() { return destinationName; }

std::string_view printerRefusalReason() { return refusalReason; }

void setPrinterPathsForTest(std::vector<std::string> paths) {
    printerClose();
    testPaths = std::move(paths);
}

} // namespace platform
