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

// The environment, after the command line: the program's own setting, then lp's and lpr's.
struct RouteSource {
    const char* variable;
    bool takesPaths;
};
constexpr RouteSource routeSources[] = {
    {"VORLANX_PRINTER", true},
    {"LPDEST", false},
    {"PRINTER", false},
};

bool toQueue = false;
std::string destinationName;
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

struct ErrnoRule {
    int error;
    PrinterStatus result;
};
constexpr ErrnoRule errnoRules[] = {
    {ENOSPC, PrinterStatus::outOfPaper},
    {ETIMEDOUT, PrinterStatus::timeout},
    {EAGAIN, PrinterStatus::timeout},
    {EBUSY, PrinterStatus::timeout},
    // The device went away, or a FIFO lost its reader: the system no longer takes bytes.
    {ENODEV, PrinterStatus::unavailable},
    {ENXIO, PrinterStatus::unavailable},
    {EPIPE, PrinterStatus::unavailable},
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
    const PrinterRoute route =
        choosePrinterRoute(chosenDestination, [](const char* variable) -> const char* { return std::getenv(variable); });
    if (!openRoute(route)) return false;
    // The kernel's drivers retry a failing printer for ever unless told to give up with an error.
    abortOnError = portIsDevice && ::ioctl(port, LPABORT, 1) == 0;
    // A FIFO whose reader, or a scheduler that, went away must give an error, not end the program.
    struct sigaction onPipe {};
    ::sigaction(SIGPIPE, nullptr, &onPipe);
    if (onPipe.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    if (!closeRegistered) std::atexit(printerClose);
    closeRegistered = true;
    return true;
}

PrinterRoute routeOf(std::string_view value, bool takesPaths) {
    if (takesPaths && value.starts_with('/')) return {RouteKind::path, std::string(value)};
    return {RouteKind::queue, std::string(value)};
}

} // namespace

PrinterStatus printerFailureOf(int error, int lpStatus) {
    if (lpStatus >= 0)
        for (const auto& rule : statusRules)
            if (((lpStatus & rule.bit) != 0) == rule.failsWhenSet) return rule.result;
    for (const auto& rule : errnoRules)
        if (rule.error == error) return rule.result;
    return PrinterStatus::ioError;
}

PrinterRoute choosePrinterRoute(std::string_view chosen, const char* (*lookup)(const char* variable)) {
    if (!chosen.empty()) return routeOf(chosen, true);
    for (const auto& source : routeSources) {
        const char* value = lookup(source.variable);
        if (value != nullptr && *value != '\0') return routeOf(value, source.takesPaths);
    }
    return {RouteKind::cupsDefaultThenPorts, {}};
}

PrinterStatus printerSend(std::uint8_t byte) {
    // Open means a port or a queue: a route that failed left neither, so the next byte tries again.
    if (port < 0 && !toQueue && !openPrinter()) return PrinterStatus::unavailable;
    if (toQueue) {
        // Read at the job's first byte, so a queue that cannot print is reported where a port would be.
        if (jobBytes.empty()) {
            const PrinterStatus status = cupsDestinationStatus(destinationName);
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
    return cupsPrintJob(destinationName, title, bytes);
}

void printerClose() {
    jobBytes.clear();
    toQueue = false;
    if (port < 0) return;
    if (abortOnError) ::ioctl(port, LPABORT, 0);
    ::close(port);
    port = -1;
    abortOnError = false;
    portIsDevice = false;
}

void setPrinterDestination(const char* destination) { chosenDestination = destination; }

std::string_view printerDestinationName() { return destinationName; }

void setPrinterPathsForTest(std::vector<std::string> paths) {
    printerClose();
    testPaths = std::move(paths);
}

} // namespace platform
