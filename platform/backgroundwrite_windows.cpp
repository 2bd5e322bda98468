// The writer of platform/backgroundwrite.h on Windows: the owner fills buffers while a thread of its
// own writes them with WriteFile, or, where no thread is asked for or to be had, each buffer is
// written on the owner's thread when it is handed over (the plain mode). The stop for exit comes from
// the console control handler's thread once the owner's thread is suspended
// (platform/terminal_windows.cpp), or from the owner's own thread, just as a signal stops the owner
// on Unix; the writing thread is never suspended and is stopped by the same handshake on `state` as
// on Unix (backgroundwrite_posix.cpp). Every wait is on an event of the kernel's, never on a lock in
// user space: a suspended owner may hold any such lock (the heap's, the C++ library's), and the
// handler and the thread must get on without it.
#include "platform/backgroundwrite.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>

#include "platform/backgroundwrite_buffers.h"
#include "platform/fileio.h"

namespace platform {
namespace {

constexpr std::uint64_t quitBit = std::uint64_t{1} << 63;
constexpr int count = BackgroundWrite::bufferCount;

// The values of `state`: stopped while the thread was idle, or while it was writing (until it says
// that write is done: acknowledged); quitting lets a stopped thread end.
enum : std::uint32_t { idle, writing, stopped, stoppedWhileWriting, acknowledged, quitting };

// The three events: the owner handed a buffer over or asks the thread to end (auto-reset, the
// thread waits); the thread gave a buffer back (auto-reset, the owner waits); the thread finished
// the write a stop found under way (manual, the stopping side waits). An event set while no one
// waits stays set, so a wake-up is never lost between a look at the counters and the wait; one set
// for nothing only makes a wait come back early, and every wait looks at the counters again.
enum : int { handedEvent, writtenEvent, acknowledgedEvent };

HANDLE eventOf(const BackgroundWrite& output, int which) { return static_cast<HANDLE>(output.wakeEvents[which]); }

// Each setting and each wait of an event is a call to the kernel (under Wine, to its server), so an
// event is set only for a side that is about to wait on it: the waiter marks itself in `sleepers`
// and looks at the counters once more before it waits, the waker stores the counter and then looks
// at `sleepers`. Both in sequential consistency: either the waker sees the mark, or the waiter sees
// the counter's new value and does not wait.
void wake(BackgroundWrite& output, int which) {
    if ((output.sleepers.load(std::memory_order_seq_cst) & (1u << which)) != 0) ::SetEvent(eventOf(output, which));
}

// Waits on the event unless `stillWaiting` says, after the mark is made, that it has come already.
template <typename Condition>
void waitFor(BackgroundWrite& output, int which, Condition stillWaiting) {
    output.sleepers.fetch_or(1u << which, std::memory_order_seq_cst);
    if (stillWaiting()) ::WaitForSingleObject(eventOf(output, which), INFINITE);
    output.sleepers.fetch_and(~(1u << which), std::memory_order_seq_cst);
}

bool isStopped(const BackgroundWrite& output) {
    std::uint32_t state = output.state.load(std::memory_order_acquire);
    return state == stopped || state == stoppedWhileWriting || state == acknowledged;
}

// A stopped thread writes nothing more and waits only to be ended.
void park(BackgroundWrite& output) {
    auto notEnded = [&] { return output.state.load(std::memory_order_seq_cst) != quitting; };
    while (notEnded()) waitFor(output, handedEvent, notEnded);
}

void writingThread(BackgroundWrite& output) {
    std::uint64_t next = 0;
    for (;;) {
        std::uint64_t handed = output.handed.load(std::memory_order_acquire);
        if (next == (handed & ~quitBit)) {
            if ((handed & quitBit) != 0) return;
            waitFor(output, handedEvent, [&] { return output.handed.load(std::memory_order_seq_cst) == handed; });
            continue;
        }
        std::uint32_t expected = idle;
        if (!output.state.compare_exchange_strong(expected, writing, std::memory_order_acq_rel)) {
            park(output);
            return;
        }
        writeBuffer(output, output.ring[next % count]);
        expected = writing;
        if (!output.state.compare_exchange_strong(expected, idle, std::memory_order_acq_rel)) {
            // Stopped while writing: the stopping side waits for this event, set after the release
            // store that makes finishedWritten its.
            output.state.store(acknowledged, std::memory_order_release);
            ::SetEvent(eventOf(output, acknowledgedEvent));
            park(output);
            return;
        }
        output.written.store(++next, std::memory_order_seq_cst);
        wake(output, writtenEvent);
    }
}

void closeEvents(BackgroundWrite& output) {
    for (void*& event : output.wakeEvents) {
        if (event != nullptr) ::CloseHandle(static_cast<HANDLE>(event));
        event = nullptr;
    }
}

bool startThread(BackgroundWrite& output) {
    for (int which : {handedEvent, writtenEvent, acknowledgedEvent}) {
        output.wakeEvents[which] = ::CreateEventW(nullptr, which == acknowledgedEvent, FALSE, nullptr);
        if (output.wakeEvents[which] == nullptr) {
            closeEvents(output);
            return false;
        }
    }
    try {
        output.thread = std::thread(writingThread, std::ref(output));
    } catch (const std::system_error&) {
        closeEvents(output); // no thread to be had: each buffer is written as it is handed over
        return false;
    }
    return true;
}

WriteBuffer& current(BackgroundWrite& output) { return output.ring[output.filled % count]; }

// Makes the buffer to fill the owner's: once the thread has written what it held before.
bool prepareCurrent(BackgroundWrite& output) {
    if (output.currentReady) return true;
    if (isStopped(output)) return false;
    if (output.threaded) {
        for (;;) {
            std::uint64_t written = output.written.load(std::memory_order_acquire);
            if (written + count > output.filled) break;
            if (isStopped(output)) return false;
            waitFor(output, writtenEvent, [&] { return output.written.load(std::memory_order_seq_cst) == written; });
        }
    }
    WriteBuffer& buffer = current(output);
    if (buffer.bytes == nullptr) buffer.bytes = static_cast<char*>(std::malloc(BackgroundWrite::capacity));
    if (buffer.endBits == nullptr) buffer.endBits = static_cast<std::uint64_t*>(std::calloc(endWords, sizeof(std::uint64_t)));
    if (buffer.bytes == nullptr || buffer.endBits == nullptr) {
        output.failure.store(ENOMEM, std::memory_order_release);
        return false;
    }
    if (buffer.wordsEnd > buffer.firstWord)
        std::memset(buffer.endBits + buffer.firstWord, 0, (buffer.wordsEnd - buffer.firstWord) * sizeof(std::uint64_t));
    buffer.firstWord = buffer.wordsEnd = 0;
    buffer.size = 0;
    buffer.at = output.end;
    buffer.lastEnd = 0;
    output.currentReady = true;
    return true;
}

void handOver(BackgroundWrite& output) {
    if (!output.currentReady || current(output).size == 0) return;
    if (output.threaded) {
        output.handed.store(output.filled + 1, std::memory_order_seq_cst);
        wake(output, handedEvent);
    } else {
        if (!isStopped(output)) writeBuffer(output, current(output));
        output.written.store(output.filled + 1, std::memory_order_release);
    }
    ++output.filled;
    output.currentReady = false;
}

void waitForThread(BackgroundWrite& output) {
    if (!output.threaded) return;
    for (;;) {
        std::uint64_t written = output.written.load(std::memory_order_acquire);
        if (written == output.filled || isStopped(output)) return;
        waitFor(output, writtenEvent, [&] { return output.written.load(std::memory_order_seq_cst) == written; });
    }
}

} // namespace

void startBackgroundWrite(BackgroundWrite& output, int fd, std::uint64_t at, bool onThread) {
    endBackgroundWrite(output);
    output.fd = fd;
    output.filled = 0;
    output.end = at;
    output.currentReady = false;
    output.handed.store(0, std::memory_order_relaxed);
    output.written.store(0, std::memory_order_relaxed);
    output.finishedWritten.store(at, std::memory_order_relaxed);
    output.finishedInFlight.store(0, std::memory_order_relaxed);
    output.failure.store(0, std::memory_order_relaxed);
    output.sleepers.store(0, std::memory_order_relaxed);
    output.state.store(idle, std::memory_order_release);
    output.threaded = onThread && startThread(output);
}

void appendBytes(BackgroundWrite& output, const char* bytes, std::size_t size) {
    while (size > 0) {
        if (output.currentReady && current(output).size == BackgroundWrite::capacity) handOver(output);
        if (!prepareCurrent(output)) return;
        WriteBuffer& buffer = current(output);
        std::size_t taken = std::min(size, BackgroundWrite::capacity - buffer.size);
        std::memcpy(buffer.bytes + buffer.size, bytes, taken);
        buffer.size += taken;
        output.end += taken;
        bytes += taken;
        size -= taken;
    }
}

void appendWhole(BackgroundWrite& output, const char* bytes, std::size_t size, const std::uint32_t* innerEnds,
                 std::size_t innerEndCount) {
    if (output.currentReady && size <= BackgroundWrite::capacity && size > BackgroundWrite::capacity - current(output).size)
        handOver(output);
    if (size > 0 && size <= BackgroundWrite::capacity && (!output.currentReady || current(output).size < BackgroundWrite::capacity) &&
        prepareCurrent(output)) {
        // All in the buffer being filled: the ends among them are marked there.
        WriteBuffer& buffer = current(output);
        const std::size_t start = buffer.size;
        std::memcpy(buffer.bytes + start, bytes, size);
        buffer.size += size;
        output.end += size;
        for (std::size_t at = 0; at < innerEndCount; ++at) markEndAfter(buffer, start + innerEnds[at] - 1);
        return;
    }
    appendBytes(output, bytes, size);
}

void markFinished(BackgroundWrite& output) {
    if (!output.currentReady || current(output).size == 0) {
        // Nothing appended since the buffers were drained: the end is on the file already.
        if (output.written.load(std::memory_order_acquire) == output.filled && writeFailure(output) == 0 && !isStopped(output))
            output.finishedWritten.store(output.end, std::memory_order_release);
        return;
    }
    markEndAfter(current(output), current(output).size - 1);
}

std::uint64_t appendedEnd(const BackgroundWrite& output) { return output.end; }

int drain(BackgroundWrite& output) {
    handOver(output);
    waitForThread(output);
    return writeFailure(output);
}

int takeBackTo(BackgroundWrite& output, std::uint64_t end) {
    if (int failed = drain(output)) return failed;
    if (end >= output.end) return 0;
    end = std::max(end, output.finishedWritten.load(std::memory_order_acquire));
    if (int error = cutTo(output.fd, end)) {
        output.failure.store(error, std::memory_order_release);
        return error;
    }
    output.end = end;
    return 0;
}

void endBackgroundWrite(BackgroundWrite& output) {
    if (output.currentReady) current(output).size = 0;
    output.currentReady = false;
    if (output.threaded) {
        waitForThread(output);
        output.handed.fetch_or(quitBit, std::memory_order_seq_cst);
        wake(output, handedEvent);
        if (isStopped(output)) {
            output.state.store(quitting, std::memory_order_seq_cst);
            wake(output, handedEvent);
        }
        output.thread.join();
        output.threaded = false;
    }
    closeEvents(output);
    for (WriteBuffer& buffer : output.ring) {
        std::free(buffer.bytes);
        std::free(buffer.endBits);
        buffer = WriteBuffer{};
    }
}

BackgroundWrite::~BackgroundWrite() { endBackgroundWrite(*this); }

std::uint64_t stopForExit(BackgroundWrite& output) {
    std::uint32_t state = output.state.load(std::memory_order_acquire);
    bool waitForWrite = false;
    for (bool settled = false; !settled;) {
        switch (state) {
        case idle:
            settled = output.state.compare_exchange_weak(state, stopped, std::memory_order_acq_rel);
            break;
        case writing:
            settled = waitForWrite = output.state.compare_exchange_weak(state, stoppedWhileWriting, std::memory_order_acq_rel);
            break;
        case stoppedWhileWriting:
            // A second end while the first waits (a closed window after the break key): it waits too.
            settled = waitForWrite = true;
            break;
        default:
            settled = true;
        }
    }
    // Only the thread is ever writing, so waitForWrite means a thread and its events. The write
    // under way ends soon: one WriteFile on a regular file, which the thread finishes.
    if (waitForWrite) ::WaitForSingleObject(eventOf(output, acknowledgedEvent), INFINITE);
    // Pairs with the thread's release of `acknowledged` (or of idle, when it was not writing).
    output.state.load(std::memory_order_acquire);
    std::uint64_t end = output.finishedWritten.load(std::memory_order_acquire);
    // Without a thread the owner writes, and it may have been stopped just after a write, before its
    // finished end was published: the file's size tells whether it is there.
    std::uint64_t inFlight = output.finishedInFlight.load(std::memory_order_acquire);
    if (inFlight > end) {
        long long size = sizeOf(output.fd);
        if (size >= 0 && static_cast<std::uint64_t>(size) >= inFlight) end = inFlight;
    }
    return end;
}

} // namespace platform
