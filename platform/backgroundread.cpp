#include "platform/backgroundread.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/quietthread.h"

namespace platform {
namespace {

constexpr std::uint64_t quitBit = std::uint64_t{1} << 63;
constexpr int count = BackgroundRead::chunkCount;
// A file of a few chunks or less is read at once: a thread would cost more than it saves.
constexpr std::uint64_t fewChunks = 2 * BackgroundRead::chunkSize;

// A read and the look at the file after it, as every read of the file is made.
long long readChecked(int fd, const FileState& opened, char* into, std::size_t size, std::uint64_t offset, int& error,
                      bool& changed) {
    long long got = readAt(fd, into, size, offset, error);
    if (got < 0) return got;
    FileState now;
    if (static_cast<std::size_t>(got) < size || !stateOf(fd, now) || !(now == opened)) changed = true;
    return got;
}

// The chunks before `taken` go back to the thread, but for those still borrowed.
void giveBackUsed(BackgroundRead& input) {
    std::uint64_t upTo = std::min(input.taken, input.borrowedFrom);
    if (upTo == input.released.load(std::memory_order_relaxed)) return;
    input.released.store(upTo, std::memory_order_release);
    input.released.notify_one();
}

// Waits until the chunk being taken is read.
const ReadChunk& nextChunk(BackgroundRead& input) {
    for (;;) {
        std::uint64_t ready = input.ready.load(std::memory_order_acquire);
        if (ready > input.taken) break;
        input.ready.wait(ready, std::memory_order_acquire);
    }
    return input.ring[input.taken % count];
}

// The thread: each piece read and looked at, then handed over, as long as there is room in the ring.
void readingThread(void* argument) {
    BackgroundRead& input = *static_cast<BackgroundRead*>(argument);
    std::uint64_t at = input.start;
    for (std::uint64_t next = 0; at < input.opened.size; ++next) {
        for (;;) {
            std::uint64_t released = input.released.load(std::memory_order_acquire);
            if ((released & quitBit) != 0) return;
            if (next < released + count) break;
            input.released.wait(released, std::memory_order_acquire);
        }
        ReadChunk& chunk = input.ring[next % count];
        chunk.size = 0;
        chunk.error = 0;
        chunk.changed = false;
        if (chunk.bytes == nullptr)
            chunk.bytes = static_cast<char*>(std::malloc(BackgroundRead::roomBefore + BackgroundRead::chunkSize));
        auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(BackgroundRead::chunkSize, input.opened.size - at));
        if (chunk.bytes == nullptr) {
            chunk.error = ENOMEM;
        } else {
            long long got = readChecked(input.fd, input.opened, chunk.bytes + BackgroundRead::roomBefore, wanted, at,
                                        chunk.error, chunk.changed);
            if (got > 0) chunk.size = static_cast<std::size_t>(got);
        }
        const char* data = chunk.bytes + BackgroundRead::roomBefore;
        const void* mark = input.mark < 0 || chunk.size == 0 ? nullptr : std::memchr(data, input.mark, chunk.size);
        chunk.firstMark = mark == nullptr ? chunk.size : static_cast<std::size_t>(static_cast<const char*>(mark) - data);
        at += chunk.size;
        input.ready.store(next + 1, std::memory_order_release);
        input.ready.notify_one();
        if (chunk.error != 0 || chunk.changed) return;
    }
}

} // namespace

void startBackgroundRead(BackgroundRead& input, int fd, const FileState& opened, std::uint64_t from, int mark) {
    endBackgroundRead(input);
    input.fd = fd;
    input.mark = mark;
    input.opened = opened;
    input.start = input.streamAt = from;
    input.taken = 0;
    input.takenInChunk = 0;
    input.borrowedFrom = BackgroundRead::none;
    input.ready.store(0, std::memory_order_relaxed);
    input.released.store(0, std::memory_order_relaxed);
    input.threaded = from < opened.size && opened.size - from > fewChunks && readsAheadOnAThread() &&
                     startQuietThread(input.thread, readingThread, &input);
}

long long takeAhead(BackgroundRead& input, char* into, std::size_t size, std::uint64_t offset, int& error, bool& changed) {
    if (!input.threaded || offset != input.streamAt)
        return readChecked(input.fd, input.opened, into, size, offset, error, changed);
    std::size_t put = 0;
    // The thread reads to the end the file had when it was opened: nothing is waited for past it.
    while (put < size && input.streamAt < input.opened.size) {
        const ReadChunk& chunk = nextChunk(input);
        if (chunk.error != 0) {
            error = chunk.error;
            return -1;
        }
        if (chunk.changed) {
            // The thread stopped there: what was read ahead may be of another version.
            changed = true;
            return static_cast<long long>(put);
        }
        std::size_t step = std::min(size - put, chunk.size - input.takenInChunk);
        std::memcpy(into + put, chunk.bytes + BackgroundRead::roomBefore + input.takenInChunk, step);
        put += step;
        input.takenInChunk += step;
        input.streamAt += step;
        if (input.takenInChunk == chunk.size) {
            input.takenInChunk = 0;
            ++input.taken;
            giveBackUsed(input);
        }
    }
    if (put < size) changed = true;
    return static_cast<long long>(put);
}

ReadPiece borrowPiece(BackgroundRead& input) {
    ReadPiece piece;
    if (!input.threaded || input.streamAt >= input.opened.size) return piece;
    const ReadChunk& chunk = nextChunk(input);
    piece.error = chunk.error;
    piece.changed = chunk.changed;
    if (piece.error != 0 || piece.changed) return piece;
    // What was copied out of the chunk before is room now too.
    piece.bytes = chunk.bytes + BackgroundRead::roomBefore + input.takenInChunk;
    piece.size = chunk.size - input.takenInChunk;
    piece.room = BackgroundRead::roomBefore + input.takenInChunk;
    piece.firstMark = chunk.firstMark > input.takenInChunk ? chunk.firstMark - input.takenInChunk : 0;
    if (chunk.firstMark < input.takenInChunk) {
        // A mark in the part copied out before: look again in the rest.
        const void* mark = std::memchr(piece.bytes, input.mark, piece.size);
        piece.firstMark = mark == nullptr ? piece.size : static_cast<std::size_t>(static_cast<const char*>(mark) - piece.bytes);
    }
    if (input.borrowedFrom == BackgroundRead::none) input.borrowedFrom = input.taken;
    ++input.taken;
    input.takenInChunk = 0;
    input.streamAt += piece.size;
    return piece;
}

void giveBackPieces(BackgroundRead& input, bool keepLast) {
    if (input.borrowedFrom == BackgroundRead::none) return;
    input.borrowedFrom = keepLast && input.taken > input.borrowedFrom ? input.taken - 1 : BackgroundRead::none;
    giveBackUsed(input);
}

void endBackgroundRead(BackgroundRead& input) {
    if (input.threaded) {
        input.released.fetch_or(quitBit, std::memory_order_release);
        input.released.notify_all();
        input.thread.join();
        input.threaded = false;
    }
    input.borrowedFrom = BackgroundRead::none;
    for (ReadChunk& chunk : input.ring) {
        std::free(chunk.bytes);
        chunk = ReadChunk{};
    }
}

BackgroundRead::~BackgroundRead() { endBackgroundRead(*this); }

} // namespace platform
