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

namespace platform {

// Copying behind: one stretch of `from`, growing as the program finds more of it to copy, copied to
// `to` on a thread of its own while the program goes on reading. Only one stretch at a time. The
// thread reads and writes in plain steps: beside the program's reading that is faster than the
// kernel's copy, its bytes being in the cache already.

// Starts a stretch at `offset` of `from`, landing at `position` of `to` (its file position then).
// False when no thread can be had: the program then copies for itself.
bool startCopyBehind(int from, std::uint64_t offset, int to, std::uint64_t position);

// The stretch now reaches `end` of `from`; when `whole`, it ends there whole: a point the target may
// be cut back to.
void copyBehindTo(std::uint64_t end, bool whole = true);

// Whether a stretch is running, and whether its copy has failed already.
bool copyingBehind();
bool copyBehindFailed();

// Waits until the stretch is copied or its copy failed, and ends it: what reached the target.
CopyResult finishCopyBehind();

// Async-signal-safe: stops the copy for good (no byte more reaches the target) and gives the place in
// the target after the last whole end of the latest stretch that reached it (finished or not), or 0
// before any stretch.
std::uint64_t stopCopyBehind();

} // namespace platform
