// The real printer port: the route to the printer chosen at first use, a device, FIFO or file written
// one byte at a time, or a CUPS destination that takes each job whole.
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/cupsqueue.h"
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

bool toQueue = false;
std::string destinationName;
std::string refusalReason;
std::string jobBytes; // a CUPS job's bytes until it ends

int port = -1;
bool portIsDevice = false; // a character device answers status requests; a FIFO or a file does not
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
    int openFlags = ::fcntl(fd, F_GETFL) & ~O_NONBLOCK;
    if (S_ISREG(info.st_mode)) openFlags |= O_APPEND;
    ::fcntl(fd, F_SETFL, openFlags);
    portIsDevice = S_ISCHR(info.st_mode);
    return fd;
}

bool openPorts() {
    std::vector<std::string> paths = testPaths;
    if (paths.empty()) paths.assign(std::begin(printerPaths), std::end(printerPaths));
    destinationName.clear();
    for (const auto& path : paths) {
        if ((port = openPath(path.c_str(), Missing::fails)) >= 0) {
            destinationName = path;
            return true;
        }
        destinationName += (destinationName.empty() ? "" : ", ") + path;
    }
    return false;
}

bool openRoute(const PrinterRoute& route) {
    switch (route.kind) {
    case RouteKind::path:
        destinationName = route.name;
        return (port = openPath(route.name.c_str(), Missing::isMade)) >= 0;
    case RouteKind::queue:
        destinationName = route.name;
        toQueue = true;
        return true;
    case RouteKind::cupsDefaultThenPorts:
        destinationName = cupsDefaultDestination();
        toQueue = !destinationName.empty();
        return toQueue || openPorts();
    }
    return false;
}

bool openPrinter() {
    const PrinterRoute route = choosePrinterRoute(chosenDestination, environmentValue);
    if (!openRoute(route)) return false;
    // The kernel's drivers retry a failing printer for ever unless told to give up with an error.
    abortOnError = portIsDevice && ::ioctl(port, LPABORT, 1) == 0;
    // A FIFO whose reader, or a scheduler that, went away, or a file past the size limit, must give
    // an error, not end the program.
    for (int number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        if (current.sa_handler == SIG_DFL) ::signal(number, SIG_IGN);
    }
    if (!closeRegistered) std::atexit(printerClose);
    closeRegistered = true;
    return true;
}

// A value that may be a path; home is where "~/" leads.
PrinterRoute routeOf(std::string_view value, const char* home) {
    if (std::optional<std::string> path = printerPathOf(value, home)) return {RouteKind::path, *path};
    return {RouteKind::queue, std::string(value)};
}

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
    if (!chosen.empty()) return routeOf(chosen, lookup("HOME"));
    const char* value = ownVariable == nullptr ? nullptr : lookup(ownVariable);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return routeOf(value, lookup("HOME"));
}

} // namespace

std::optional<std::string> printerPathOf(std::string_view value, const char* home) {
    for (const PathForm& form : pathForms) {
        if (!value.starts_with(form.start)) continue;
        if (!form.fromHome) return std::string(value);
        return std::string(home == nullptr ? "" : home) + std::string(value.substr(1));
    }
    return std::nullopt;
}

PrinterChoice checkPrinterPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (isOwnTerminal(info)) return PrinterChoice::ownTerminal;
        if (S_ISDIR(info.st_mode) || ::access(path.c_str(), W_OK) != 0) return PrinterChoice::notWritable;
        return PrinterChoice::usable;
    }
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return PrinterChoice::missingFolder;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return PrinterChoice::readOnlyFolder;
    return PrinterChoice::usable;
}

PrinterChoiceCheck checkChosenPrinter() {
    PrinterChoiceCheck check;
    check.fromCommandLine = !chosenDestination.empty();
    const std::optional<PrinterRoute> route = deliberateRoute(chosenDestination, environmentValue);
    if (!route) return check;
    check.name = route->name;
    if (route->kind == RouteKind::path) {
        check.verdict = checkPrinterPath(route->name);
        check.folder = folderOf(route->name);
    } else if (cupsKnowsDestination(route->name) == QueueKnown::no) {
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
        if (value != nullptr && *value != '\0') return {RouteKind::queue, value};
    }
    return {RouteKind::cupsDefaultThenPorts, {}};
}

PrinterStatus printerSend(std::uint8_t byte) {
    // Open means a port or a queue: a route that failed left neither, so the next byte tries again.
    if (port < 0 && !toQueue && !openPrinter()) return PrinterStatus::unavailable;
    if (toQueue) {
        // Read at the job's first byte, so a queue that cannot print is reported where a port would be.
        if (jobBytes.empty()) {
            const PrinterStatus status = cupsDestinationStatus(destinationName, refusalReason);
            if (status != PrinterStatus::ok) return status;
        }
        jobBytes.push_back(static_cast<char>(byte));
        return PrinterStatus::ok;
    }
    for (;;) {
        ssize_t done = ::write(port, &byte, 1);
        if (done == 1) return PrinterStatus::ok;
        if (done == 0) return PrinterStatus::unavailable;
        if (errno == EINTR) continue;
        int error = errno;
        int status = 0;
        if (!portIsDevice || ::ioctl(port, LPGETSTATUS, &status) != 0) status = -1;
        return printerFailureOf(error, status);
    }
}

PrinterStatus printerEndJob(std::string_view title) {
    if (!toQueue || jobBytes.empty()) return PrinterStatus::ok;
    std::string bytes;
    bytes.swap(jobBytes);
    return cupsPrintJob(destinationName, title, bytes, refusalReason);
}

void printerClose() {
    jobBytes.clear();
    refusalReason.clear();
    toQueue = false;
    if (port < 0) return;
    if (abortOnError) ::ioctl(port, LPABORT, 0);
    ::close(port);
    port = -1;
    abortOnError = false;
    portIsDevice = false;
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
