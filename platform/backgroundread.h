// Reading a file ahead of its reader, on a thread of its own: the thread reads the next pieces of the
// file into buffers of its own while the owner looks at those read before, and checks after each read
// that the file is still as it was opened.
//
// Invariants and handshake:
// - The owner (one thread) calls every operation. The thread fills chunk[n % count] for n from `ready`
//   on while n < `released` + count; it publishes a filled chunk by a release store of `ready`, whose
//   acquire load by the owner makes the chunk's bytes and fields visible. The owner gives a chunk
//   back by a release store of `released` after its last use of it.
// - The thread reads the file from where it started to the size the file had when it was opened, and
//   stops at the first read that fails or finds the file changed: that chunk carries the failure.
// - The thread takes no signal and writes no file: a program may end while it reads.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/fileio.h"

namespace platform {

// One piece of the file as the thread read it, with room before it for what its reader carries over
// from the piece before.
struct ReadChunk {
    char* bytes = nullptr; // the room, then the bytes read
    std::size_t size = 0;  // bytes read into it
    int error = 0;         // errno of a failed read, or 0
    bool changed = false;  // the file was no longer as it was opened after this read (or ended early)
    std::size_t firstMark = 0; // where the first byte of the reader's mark stands in it, or size
};

struct BackgroundRead {
    static constexpr int chunkCount = 4;
    static constexpr std::size_t chunkSize = 256 * 1024;
    static constexpr std::size_t roomBefore = 64 * 1024;
    static constexpr std::uint64_t none = ~std::uint64_t{0};

    int fd = -1;
    FileState opened;
    int mark = -1;                // the byte looked for in each piece on the thread, or -1
    bool threaded = false;
    ReadChunk ring[chunkCount];
    std::uint64_t start = 0;      // where the thread began reading
    std::uint64_t streamAt = 0;   // the file's place of the next byte the owner takes: owner only
    std::uint64_t taken = 0;      // chunks the owner has used up: owner only
    std::size_t takenInChunk = 0; // bytes of chunk `taken` used: owner only
    std::uint64_t borrowedFrom = none; // the oldest chunk the owner still looks at in place: owner only
    std::atomic<std::uint64_t> ready = 0;    // thread -> owner (release/acquire)
    std::atomic<std::uint64_t> released = 0; // owner -> thread (release/acquire); top bit: quit
    std::thread thread;

    BackgroundRead() = default;
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;
    ~BackgroundRead();
};

// Whether this system's build reads ahead on a thread at all (the system's own file says, with why).
bool readsAheadOnAThread();

// Starts reading `fd` ahead from `from` to the end it had as `opened`, on a thread where the system
// gives one; without one, takeAhead reads at once. The thread also finds the first `mark` byte in each
// piece (a byte that ends the text, say), so that the reader need not look at every byte for it.
void startBackgroundRead(BackgroundRead& input, int fd, const FileState& opened, std::uint64_t from, int mark = -1);

// Puts the file's `size` bytes from `offset` on into `into`: from what was read ahead when `offset`
// is where the reading stands, read at once anywhere else. The bytes put, or -1 with the errno in
// `error`. `changed` is set when a read found the file no longer as it was opened, or fewer bytes came
// (the file ended before them): the bytes may then be of another version.
long long takeAhead(BackgroundRead& input, char* into, std::size_t size, std::uint64_t offset, int& error, bool& changed);

// The rest of the next piece read ahead, looked at in place instead of copied. Its bytes stay, and
// the `room` bytes before them may be written, until the piece is given back. Without a thread, or
// when a read failed or found the file changed (`error`, `changed`), no bytes.
struct ReadPiece {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t room = 0;
    std::size_t firstMark = 0; // of the mark byte, counted from bytes; size when there is none
    int error = 0;
    bool changed = false;
};
ReadPiece borrowPiece(BackgroundRead& input);

// Gives back the pieces borrowed, all of them or all but the last.
void giveBackPieces(BackgroundRead& input, bool keepLast);

// Whether pieces can be borrowed: the file is read on a thread.
inline bool readsAhead(const BackgroundRead& input) { return input.threaded; }

// Ends the thread and gives its buffers back; the file stays open: it is the caller's.
void endBackgroundRead(BackgroundRead& input);

} // namespace platform
