#include "platform/backgroundwrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backgroundwrite_buffers.h"
#include "platform/fileio.h"
#include "platform/quietthread.h"

namespace platform {
namespace {

constexpr std::uint64_t quitBit = std::uint64_t{1} << 63;
constexpr int count = BackgroundWrite::bufferCount;

// The values of `state`: stopped while the thread was idle, or while it was writing (until it says
// that write is done: acknowledged); quitting lets a stopped thread end.
enum : std::uint32_t { idle, writing, stopped, stoppedWhileWriting, acknowledged, quitting };

bool isStopped(const BackgroundWrite& output) {
    std::uint32_t state = output.state.load(std::memory_order_acquire);
    return state == stopped || state == stoppedWhileWriting || state == acknowledged;
}

// A stopped thread writes nothing more and waits only to be ended.
void park(BackgroundWrite& output) {
    for (;;) {
        std::uint32_t state = output.state.load(std::memory_order_acquire);
        if (state == quitting) return;
        output.state.wait(state, std::memory_order_acquire);
    }
}

void writingThread(BackgroundWrite& output) {
    std::uint64_t next = 0;
    for (;;) {
        std::uint64_t handed = output.handed.load(std::memory_order_acquire);
        if (next == (handed & ~quitBit)) {
            if ((handed & quitBit) != 0) return;
            output.handed.wait(handed, std::memory_order_acquire);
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
            // Stopped while writing: the handler waits for this byte, after the release store that
            // makes finishedWritten its.
            output.state.store(acknowledged, std::memory_order_release);
            char byte = 1;
            [[maybe_unused]] ssize_t ignored = ::write(output.stopPipe[1], &byte, 1);
            park(output);
            return;
        }
        output.written.store(++next, std::memory_order_release);
        output.written.notify_all();
    }
}

void writingThreadOf(void* output) { writingThread(*static_cast<BackgroundWrite*>(output)); }

bool startThread(BackgroundWrite& output) {
    if (::pipe2(output.stopPipe, O_CLOEXEC) != 0) return false;
    // Without a thread to be had, each buffer is written as it is handed over.
    return startQuietThread(output.thread, writingThreadOf, &output);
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
            output.written.wait(written, std::memory_order_acquire);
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
        output.handed.store(output.filled + 1, std::memory_order_release);
        output.handed.notify_one();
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
        output.written.wait(written, std::memory_order_acquire);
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

namespace {


} // namespace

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
        output.handed.fetch_or(quitBit, std::memory_order_release);
        output.handed.notify_all();
        if (isStopped(output)) {
            output.state.store(quitting, std::memory_order_release);
            output.state.notify_all();
        }
        output.thread.join();
        output.threaded = false;
    }
    for (int at : {0, 1}) {
        if (output.stopPipe[at] >= 0) ::close(output.stopPipe[at]);
        output.stopPipe[at] = -1;
    }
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
            // A second signal in the handler of the first: this one ends the program, so it waits too.
            settled = waitForWrite = true;
            break;
        default:
            settled = true;
        }
    }
    if (waitForWrite) {
        // The write under way ends soon: one system call on a regular file, which the thread finishes.
        char byte = 0;
        while (::read(output.stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // Pairs with the thread's release of `acknowledged` (or of idle, when it was not writing).
    output.state.load(std::memory_order_acquire);
    std::uint64_t end = output.finishedWritten.load(std::memory_order_acquire);
    // Without a thread, the signal may have come on this thread just after a write, before its
    // finished end was published: the file's size tells whether it is there.
    std::uint64_t inFlight = output.finishedInFlight.load(std::memory_order_acquire);
    if (inFlight > end) {
        long long size = sizeOf(output.fd);
        if (size >= 0 && static_cast<std::uint64_t>(size) >= inFlight) end = inFlight;
    }
    return end;
}

} // namespace platform
