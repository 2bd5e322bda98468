// The background writer's buffers and what their finished ends say, apart from any thread or system:
// shared by the writer's POSIX and Windows variants.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/backgroundwrite.h"

namespace platform {

// The finished-end record: one bit a byte, in words of 64.
constexpr std::size_t bitsPerWord = 64;
constexpr std::size_t endWords = BackgroundWrite::capacity / bitsPerWord;

// The last finished end within the first `bytes` of the buffer, or 0.
std::uint64_t lastEndWithin(const WriteBuffer& buffer, std::size_t bytes);

// Writes one buffer and publishes the last finished end the file now holds. After a failure nothing
// more is written: the file is to be cut back to what it held whole.
void writeBuffer(BackgroundWrite& output, const WriteBuffer& buffer);

// Marks the end after the buffer's byte `after` as finished.
void markEndAfter(WriteBuffer& buffer, std::size_t after);

} // namespace platform
