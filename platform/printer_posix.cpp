// The real printer port: the first parallel printer, written one byte at a time.
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/printer.h"
#include "platform/printer_testing.h"

namespace platform {

namespace {

const char* const printerPaths[] = {"/dev/lp0", "/dev/usb/lp0"};
std::vector<std::string> testPaths;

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

int openPath(const char* path) {
    // Non-blocking for the open alone, so a FIFO without a reader fails instead of waiting forever.
    int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL) & ~O_NONBLOCK;
    if (S_ISREG(info.st_mode)) flags |= O_APPEND;
    ::fcntl(fd, F_SETFL, flags);
    portIsDevice = S_ISCHR(info.st_mode);
    return fd;
}

bool openPort() {
    if (testPaths.empty()) {
        for (const char* path : printerPaths)
            if ((port = openPath(path)) >= 0) break;
    } else {
        for (const auto& path : testPaths)
            if ((port = openPath(path.c_str())) >= 0) break;
    }
    if (port < 0) return false;
    // The kernel's drivers retry a failing printer for ever unless told to give up with an error.
    abortOnError = portIsDevice && ::ioctl(port, LPABORT, 1) == 0;
    // A FIFO whose reader went away must give an error, not end the program.
    struct sigaction onPipe {};
    ::sigaction(SIGPIPE, nullptr, &onPipe);
    if (onPipe.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    if (!closeRegistered) std::atexit(printerClose);
    closeRegistered = true;
    return true;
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

PrinterStatus printerSend(std::uint8_t byte) {
    if (port < 0 && !openPort()) return PrinterStatus::unavailable;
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

void printerClose() {
    if (port < 0) return;
    if (abortOnError) ::ioctl(port, LPABORT, 0);
    ::close(port);
    port = -1;
    abortOnError = false;
    portIsDevice = false;
}

// Kept for the destination rules that read it; until then the port paths above apply.
std::string chosenDestination;

void setPrinterDestination(const char* destination) { chosenDestination = destination; }

void setPrinterPathsForTest(std::vector<std::string> paths) {
    printerClose();
    testPaths = std::move(paths);
}

} // namespace platform
