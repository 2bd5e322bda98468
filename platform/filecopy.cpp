#include "platform/filecopy.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/filecopy_testing.h"

namespace platform {
namespace {

// Each plain step: large enough that a step costs little against its bytes (beside the reading,
// 512 KiB steps took the run from about 1.3 to about 1.15 times cp, where 128 KiB and 32 KiB steps
// were slower), small enough to stay in the processor's cache; static, not on the stack. The copy
// behind and the program's own copy never run at once.
constexpr std::size_t plainStep = 512 * 1024;
char plainBuffer[plainStep];

bool plainOnly = false;

// The copy the kernel does; false where it refuses or stops short, leaving the rest to the plain copy.
bool copyInKernel(int from, std::uint64_t& offset, int to, std::uint64_t& size, CopyResult& result) {
    while (size > 0) {
        auto at = static_cast<off_t>(offset);
        ssize_t done = ::copy_file_range(from, &at, to, nullptr, size, 0);
        if (done < 0 && errno == EINTR) continue;
        // Any refusal, whatever it says, is decided by the plain copy: it finds out which side failed.
        if (done <= 0) return false;
        offset += static_cast<std::uint64_t>(done);
        size -= static_cast<std::uint64_t>(done);
        result.copied += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool writeAll(int to, const char* data, std::size_t size, CopyResult& result) {
    while (size > 0) {
        ssize_t done = ::write(to, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            result.end = CopyEnd::targetFailed;
            result.error = done < 0 ? errno : ENOSPC;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        result.copied += static_cast<std::uint64_t>(done);
    }
    return true;
}

void copyPlainly(int from, std::uint64_t offset, int to, std::uint64_t size, CopyResult& result) {
    while (size > 0) {
        std::size_t wanted = size < plainStep ? static_cast<std::size_t>(size) : plainStep;
        ssize_t got = ::pread(from, plainBuffer, wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.end = CopyEnd::sourceFailed;
            result.error = errno;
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
    if (!plainOnly && copyInKernel(from, offset, to, size, result)) return result;
    copyPlainly(from, offset, to, size, result);
    return result;
}

void setPlainCopyForTest(bool plain) { plainOnly = plain; }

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

void* copyBehindThread(void*) {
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
                for (;;) ::pause(); // the program is ending: nothing more is written
            }
            std::uint64_t size = end - at < behindStep ? end - at : behindStep;
            // Beside the reading the kernel's copy ran slower than it does alone (the run took about
            // 1.4 times cp), while plain steps from the pages the reading has just brought into the
            // cache kept the run at about 1.15 times cp: the copy behind reads and writes plainly.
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
    // Signals are the program's: its handlers run on its own thread.
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    behind.threadStarted = ::pthread_create(&thread, &attributes, copyBehindThread, nullptr) == 0;
    ::pthread_attr_destroy(&attributes);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
    while (behind.stopped.load() && behind.inStep.load()) ::sched_yield();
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
    while (behind.inStep.load()) ::sched_yield();
    // Also once the stretch is finished: until the program has taken over what the thread copied,
    // the stretch's last whole end is the file's.
    return behind.wholeReached.load();
}

} // namespace platform
