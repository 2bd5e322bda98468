/*
 * Records finished ends while a buffer is filled and, once it is written, publishes the last one
 * on the file. A full write takes `lastEnd` as it stands; the bits are searched only when a write
 * broke off part way. Nothing here locks, so the caller must own the buffer.
 */
#include "platform/backgroundwrite_buffers.h"

#include <algorithm>
#include <atomic>

#include "platform/fileio.h"

namespace platform {

std::uint64_t lastEndWithin(const WriteBuffer& buffer, std::size_t bytes) {
    if (bytes == 0 || buffer.wordsEnd == 0) return 0;
    std::size_t last = bytes - 1; // the end follows this byte at the latest
    for (std::size_t word = std::min(last / bitsPerWord, buffer.wordsEnd - 1) + 1; word-- > buffer.firstWord;) {
        std::uint64_t bits = buffer.endBits[word];
        // Drops ends beyond the bytes asked for: with 70 bytes, last is 69, so word 1 keeps only
        // bits 0 to 5.
        if (word == last / bitsPerWord) bits &= ~std::uint64_t{0} >> (bitsPerWord - 1 - last % bitsPerWord);
        if (bits != 0) return buffer.at + word * bitsPerWord + (bitsPerWord - 1 - static_cast<std::size_t>(__builtin_clzll(bits))) + 1;
    }
    return 0;
}

void writeBuffer(BackgroundWrite& output, const WriteBuffer& buffer) {
    if (output.failure.load(std::memory_order_relaxed) != 0 || buffer.size == 0) return;
    const std::uint64_t last = buffer.lastEnd;
    if (last != 0) output.finishedInFlight.store(last, std::memory_order_release);
    std::uint64_t done = 0;
    int error = writeAll(output.fd, buffer.bytes, buffer.size, done);
    if (error == 0) {
        if (last != 0) output.finishedWritten.store(last, std::memory_order_release);
        return;
    }
    if (std::uint64_t reached = lastEndWithin(buffer, static_cast<std::size_t>(done)))
        output.finishedWritten.store(reached, std::memory_order_release);
    // Stored after finishedWritten, so that whoever acquires the failure sees that end too.
    output.failure.store(error, std::memory_order_release);
}

void markEndAfter(WriteBuffer& buffer, std::size_t after) {
    const std::size_t word = after / bitsPerWord;
    if (buffer.wordsEnd == 0) buffer.firstWord = word;
    // Ends must be marked in ascending order: this and `lastEnd` are overwritten, not compared.
    buffer.wordsEnd = word + 1;
    buffer.endBits[word] |= std::uint64_t{1} << (after % bitsPerWord);
    buffer.lastEnd = buffer.at + after + 1;
}

} // namespace platform
