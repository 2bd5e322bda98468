// Copying a stretch of one open file onto the end of another on Windows: plain steps of ReadFile at
// the stretch's place, through a handle of the source's own, so that the descriptor's file position
// stays where it was, and WriteFile at the target's position. Windows has no copy inside the kernel
// between two open files, so every copy is the plain one; the copy behind runs on a thread of its own.
#include "platform/filecopy.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

#include "platform/filecopy_testing.h"

namespace platform {
namespace {

// Each plain step: large enough that a step costs little against its bytes, small enough to stay in
// the processor's cache; static, not on the stack. The copy behind and the program's own copy never
// run at once.
constexpr std::size_t plainStep = 512 * 1024;
char plainBuffer[plainStep];

// Windows' errors as the error numbers the callers word.
int errorNumberOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A handle of the source's file with a file position of its own; the descriptor's own handle when
// the system gives none (its position is then put back after each read).
struct SourceHandle {
    HANDLE own = INVALID_HANDLE_VALUE;
    HANDLE shared = INVALID_HANDLE_VALUE;
    explicit SourceHandle(int fd) : shared(handleOf(fd)) {
        if (shared != INVALID_HANDLE_VALUE)
            own = ::ReOpenFile(shared, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    }
    ~SourceHandle() {
        if (own != INVALID_HANDLE_VALUE) ::CloseHandle(own);
    }
    SourceHandle(const SourceHandle&) = delete;
    SourceHandle& operator=(const SourceHandle&) = delete;

    // Reads at `offset`: the bytes read, 0 at the end, -1 with the error number in `error`.
    long long readAt(char* into, std::size_t size, std::uint64_t offset, int& error) {
        HANDLE handle = own != INVALID_HANDLE_VALUE ? own : shared;
        LARGE_INTEGER kept{};
        const bool keep = own == INVALID_HANDLE_VALUE && ::SetFilePointerEx(shared, LARGE_INTEGER{}, &kept, FILE_CURRENT);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        const bool read = ::ReadFile(handle, into, static_cast<DWORD>(size), &got, &at) != 0;
        const DWORD failure = read ? 0 : ::GetLastError();
        if (keep) ::SetFilePointerEx(shared, kept, nullptr, FILE_BEGIN);
        if (read || failure == ERROR_HANDLE_EOF) return read ? got : 0;
        error = errorNumberOf(failure);
        return -1;
    }
};

bool writeAll(int to, const char* data, std::size_t size, CopyResult& result) {
    HANDLE target = handleOf(to);
    while (size > 0) {
        DWORD done = 0;
        if (!::WriteFile(target, data, static_cast<DWORD>(size), &done, nullptr) || done == 0) {
            result.end = CopyEnd::targetFailed;
            result.error = done == 0 && ::GetLastError() == 0 ? ENOSPC : errorNumberOf(::GetLastError());
            return false;
        }
        data += done;
        size -= done;
        result.copied += done;
    }
    return true;
}

void copyPlainly(int from, std::uint64_t offset, int to, std::uint64_t size, CopyResult& result) {
    SourceHandle source(from);
    while (size > 0) {
        std::size_t wanted = size < plainStep ? static_cast<std::size_t>(size) : plainStep;
        int error = 0;
        const long long got = source.readAt(plainBuffer, wanted, offset, error);
        if (got < 0) {
            result.end = CopyEnd::sourceFailed;
            result.error = error;
            return;
        }
        if (got == 0) {
            result.end = CopyEnd::sourceEnded;
            return;
        }
        if (!writeAll(to, plainBuffer, static_cast<std::size_t>(got), result)) return;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
}

} // namespace

CopyResult copyFileBytes(int from, std::uint64_t offset, int to, std::uint64_t size) {
    CopyResult result;
    copyPlainly(from, offset, to, size, result);
    return result;
}

// Every copy here is plain already.
void setPlainCopyForTest(bool) {}

namespace {

// Each step of the copy behind: what a stop may have to wait for.
constexpr std::uint64_t behindStep = 1024 * 1024;

// The stretch being copied behind, shared by the program and the copying thread. The program sets
// the stretch up while the thread is idle and moves only `end`; the thread moves `reached`.
struct Behind {
    bool threadStarted = false;
    int from = -1;
    int to = -1;
    std::uint64_t startOffset = 0;
    std::uint64_t startPosition = 0;
    std::atomic<bool> running = false;
    std::atomic<std::uint64_t> end = 0;
    std::atomic<std::uint64_t> reached = 0;      // of `from`, copied
    std::atomic<std::uint64_t> wholeEnd = 0;     // of `from`: the last whole end handed over
    std::atomic<std::uint64_t> wholeReached = 0; // of `to`: after the last whole end copied
    std::atomic<bool> failed = false;
    CopyResult result;                           // the thread's, read once it is idle
    std::atomic<std::uint32_t> work = 0;         // moved by the program to wake the thread
    std::atomic<std::uint32_t> progress = 0;     // moved by the thread to wake the program
    std::atomic<bool> stopped = false;
    std::atomic<bool> inStep = false;
};

Behind behind;

bool stepAllowed() {
    behind.inStep.store(true);
    if (!behind.stopped.load()) return true;
    behind.inStep.store(false);
    return false;
}

DWORD WINAPI copyBehindThread(void*) {
    for (;;) {
        std::uint32_t seen = behind.work.load();
        std::uint64_t end = behind.end.load();
        std::uint64_t at = behind.reached.load();
        if (!behind.running.load() || behind.failed.load() || at >= end) {
            behind.work.wait(seen);
            continue;
        }
        while (at < end) {
            if (!stepAllowed()) {
                for (;;) ::Sleep(INFINITE); // the program is ending: nothing more is written
            }
            std::uint64_t size = end - at < behindStep ? end - at : behindStep;
            CopyResult step;
            copyPlainly(behind.from, at, behind.to, size, step);
            behind.result.copied += step.copied;
            at += step.copied;
            if (step.end != CopyEnd::done) {
                behind.result.end = step.end;
                behind.result.error = step.error;
                behind.inStep.store(false);
                behind.failed.store(true);
                break;
            }
            std::uint64_t whole = behind.wholeEnd.load();
            if (whole <= at) behind.wholeReached.store(behind.startPosition + (whole - behind.startOffset));
            behind.inStep.store(false);
            // Last: once the program sees it, the stretch is the program's again.
            behind.reached.store(at);
        }
        behind.progress.fetch_add(1);
        behind.progress.notify_all();
    }
}

bool startThread() {
    if (behind.threadStarted) return true;
    // Windows delivers no signals to threads: the console's control events have a thread of their own.
    HANDLE thread = ::CreateThread(nullptr, 0, copyBehindThread, nullptr, 0, nullptr);
    behind.threadStarted = thread != nullptr;
    if (thread != nullptr) ::CloseHandle(thread);
    return behind.threadStarted;
}

} // namespace

bool startCopyBehind(int from, std::uint64_t offset, int to, std::uint64_t position) {
    if (behind.running.load() || behind.stopped.load() || !startThread()) return false;
    behind.from = from;
    behind.to = to;
    behind.startOffset = offset;
    behind.startPosition = position;
    behind.result = {};
    behind.failed.store(false);
    behind.reached.store(offset);
    behind.end.store(offset);
    behind.wholeEnd.store(offset);
    behind.wholeReached.store(position);
    behind.running.store(true);
    return true;
}

void copyBehindTo(std::uint64_t end, bool whole) {
    if (whole) behind.wholeEnd.store(end);
    behind.end.store(end);
    behind.work.fetch_add(1);
    behind.work.notify_one();
}

bool copyingBehind() { return behind.running.load(); }

bool copyBehindFailed() { return behind.failed.load(); }

CopyResult finishCopyBehind() {
    // Stopped for good: the thread copies no more, so what it did is all there will be.
    while (behind.stopped.load() && behind.inStep.load()) std::this_thread::yield();
    for (;;) {
        if (behind.stopped.load()) break;
        std::uint32_t seen = behind.progress.load();
        if (behind.failed.load() || behind.reached.load() >= behind.end.load()) break;
        behind.progress.wait(seen);
    }
    behind.running.store(false);
    return behind.result;
}

std::uint64_t stopCopyBehind() {
    behind.stopped.store(true);
    while (behind.inStep.load()) std::this_thread::yield();
    // Also once the stretch is finished: until the program has taken over what the thread copied,
    // the stretch's last whole end is the file's.
    return behind.wholeReached.load();
}

} // namespace platform
