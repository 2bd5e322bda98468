// Copying a stretch of one open file onto the end of another, inside the kernel where it can.
#pragma once
#include <cstdint>

namespace platform {

// How a copy ended: all of it, the source ending early, or a failed read or write.
enum class CopyEnd { done, sourceEnded, sourceFailed, targetFailed };

// What a copy did: the bytes that reached the target, how it ended, and errno for a failure.
struct CopyResult {
    std::uint64_t copied = 0;
    CopyEnd end = CopyEnd::done;
    int error = 0;
};

// Copies `size` bytes of `from` at `offset` (its file position untouched) to `to` at its file
// position. The kernel copies them without passing them through the program; where it refuses
// (another file system, a pipe, an old kernel, a short copy) they are read and written plainly.
CopyResult copyFileBytes(int from, std::uint64_t offset, int to, std::uint64_t size);

} // namespace platform
