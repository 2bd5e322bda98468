// The writer of platform/backgroundwrite.h on Windows, in its plain mode: each buffer is written on
// the owner's thread when it is handed over, so no thread is asked for (`onThread` is taken as a
// wish). The stop for exit comes from the console control handler's thread once the owner's thread
// is suspended (platform/terminal_windows.cpp), just as a signal stops the owner on Unix: the owner
// may be stopped between a write and the store of its finished end, which `finishedInFlight` and the
// file's size settle. What is system-free follows backgroundwrite_posix.cpp's plain mode.
//
// Why no thread: a writing thread as on Unix (its waits on kernel events, stopped by the same
// handshake on `state` while the owner's thread is suspended) was built and measured under Wine,
// the tool on a million-line list (50 MB) against this plain mode in alternating turns: medians of
// 218.3 against 218.2 ms, 219.1 against 222.4 ms, 224.6 against 220.5 ms, 203.6 against 210.3 ms
// (plain first, 40 turns each), no gain beyond the machine's noise; on four million lines about
// 8 ms in 420 ms. Under Wine, WriteFile of a buffer is one write(2) to the page cache, a small
// part of the run: the thread would save little more than it costs, so the simpler mode stays.
#include "platform/backgroundwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backgroundwrite_buffers.h"
#include "platform/fileio.h"

namespace platform {
namespace {

constexpr int count = BackgroundWrite::bufferCount;

// The values of `state`: writing goes on (idle), or it was stopped for the exit.
enum : std::uint32_t { idle, stopped };

bool isStopped(const BackgroundWrite& output) { return output.state.load(std::memory_order_acquire) == stopped; }

WriteBuffer& current(BackgroundWrite& output) { return output.ring[output.filled % count]; }

// Makes the buffer to fill the owner's: each is written as it is handed over, so it is free.
bool prepareCurrent(BackgroundWrite& output) {
    if (output.currentReady) return true;
    if (isStopped(output)) return false;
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
    if (!isStopped(output)) writeBuffer(output, current(output));
    output.written.store(output.filled + 1, std::memory_order_release);
    ++output.filled;
    output.currentReady = false;
}


} // namespace

void startBackgroundWrite(BackgroundWrite& output, int fd, std::uint64_t at, bool) {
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
    output.threaded = false;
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
        // Nothing appended since the last buffer was written: the end is on the file already.
        if (writeFailure(output) == 0 && !isStopped(output)) output.finishedWritten.store(output.end, std::memory_order_release);
        return;
    }
    markEndAfter(current(output), current(output).size - 1);
}

std::uint64_t appendedEnd(const BackgroundWrite& output) { return output.end; }

int drain(BackgroundWrite& output) {
    handOver(output);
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
    for (WriteBuffer& buffer : output.ring) {
        std::free(buffer.bytes);
        std::free(buffer.endBits);
        buffer = WriteBuffer{};
    }
}

BackgroundWrite::~BackgroundWrite() { endBackgroundWrite(*this); }

std::uint64_t stopForExit(BackgroundWrite& output) {
    // The owner is suspended (or this is its own thread): nothing it writes follows this store.
    output.state.exchange(stopped, std::memory_order_acq_rel);
    std::uint64_t end = output.finishedWritten.load(std::memory_order_acquire);
    // The owner may have been stopped just after a write, before its finished end was published: the
    // file's size tells whether it is there.
    std::uint64_t inFlight = output.finishedInFlight.load(std::memory_order_acquire);
    if (inFlight > end) {
        long long size = sizeOf(output.fd);
        if (size >= 0 && static_cast<std::uint64_t>(size) >= inFlight) end = inFlight;
    }
    return end;
}

} // namespace platform
