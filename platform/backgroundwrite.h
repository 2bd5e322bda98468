// Writing a file from buffers of its own, on a thread of its own: the owner fills one buffer while
// the thread writes those filled before, and a signal handler can stop it and learn where the file
// ends after its last finished piece.
//
// Words: a *finished end* is a place in the file the owner marked as the end of something whole (a
// block of a list); the file may be cut back to one. `finishedWritten` is the last finished end that
// is on the file.
//
// Invariants and handshake:
// - The owner (one thread) calls every operation but stopForExit. It fills ring[filled % count]; the
//   buffers from `written` up to `filled` belong to the thread until `written` passes them. The owner
//   hands a buffer over by a release store of `handed`; the thread's acquire load of it makes the
//   buffer's bytes and fields visible. The thread gives a buffer back by a release store of `written`
//   after its last use of it; the owner's acquire load of it lets the owner fill the buffer anew.
// - Only one of them writes the file at a time: the thread while it has buffers, the owner only in
//   the plain mode (no thread) or after waiting until `written` reaches `handed` (drain).
// - `state` orders a write against a stop: the thread moves it idle -> writing before each write and
//   writing -> idle after (compare-exchange, acq_rel); stopForExit moves idle -> stopped or writing ->
//   stoppedWhileWriting (compare-exchange, acq_rel), so that exactly one of the two sees the other.
//   After stoppedWhileWriting the handler waits (read on a pipe) until the thread has finished that
//   write, published its finished end, stored `acknowledged` (release) and written one byte to the
//   pipe; the thread then writes nothing more. The handler's acquire load of `state` after that (or
//   its compare-exchange on idle, which reads the thread's release) makes `finishedWritten` current.
// - Without a thread the owner writes, and a signal may come between a write and the store of its
//   finished end: `finishedInFlight`, stored (release) before each write, and the file's size then
//   tell stopForExit whether that end is on the file.
// - A signal handler may call stopForExit only (async-signal-safe: atomics that are always lock-free,
//   read(2), fstat(2)), on the owner's thread; the thread takes no signal. After it, nothing more
//   reaches the file and the owner may only end the program or destroy the object.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace platform {

// One buffer of the ring: its bytes, where they go in the file, and the finished ends among them.
struct WriteBuffer {
    char* bytes = nullptr;           // allocated when first filled
    // One bit for each byte: set when a finished end follows that byte. After a failed write the file
    // is cut back to the last one that it holds; so the record stays as large as the buffer, however
    // many blocks it holds.
    std::uint64_t* endBits = nullptr;
    std::size_t firstWord = 0;       // the words of endBits that may have bits set
    std::size_t wordsEnd = 0;
    std::size_t size = 0;            // filled so far
    std::uint64_t at = 0;            // the file's place of bytes[0]
    std::uint64_t lastEnd = 0;       // the last finished end in it, or 0
};

struct BackgroundWrite {
    static constexpr int bufferCount = 4;
    static constexpr std::size_t capacity = 512 * 1024;

    int fd = -1;
    bool threaded = false;
    WriteBuffer ring[bufferCount];
    std::uint64_t filled = 0;                     // buffers handed over so far: owner only
    std::uint64_t end = 0;                        // the file's end once all appended is written: owner only
    bool currentReady = false;                    // ring[filled % count] is the owner's, set up: owner only
    std::atomic<std::uint64_t> handed = 0;        // owner -> thread (release/acquire); top bit: quit
    std::atomic<std::uint64_t> written = 0;       // thread -> owner (release/acquire)
    std::atomic<std::uint64_t> finishedWritten = 0;
    std::atomic<std::uint64_t> finishedInFlight = 0; // what finishedWritten becomes once the write under way is done
    std::atomic<int> failure = 0;                 // errno of the first failed write
    std::atomic<std::uint32_t> state = 0;
    int stopPipe[2] = {-1, -1};
    std::thread thread;

    BackgroundWrite() = default;
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;
    ~BackgroundWrite();
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "a signal handler uses them");

// Starts writing `fd` from its position `at` on, with a thread where `onThread` asks for one and the
// system gives it (otherwise each buffer is written when it is handed over, on the owner's thread).
void startBackgroundWrite(BackgroundWrite& output, int fd, std::uint64_t at, bool onThread);

// Appends bytes after what was appended before.
void appendBytes(BackgroundWrite& output, const char* bytes, std::size_t size);

// The same for bytes that end whole: they go into one buffer when they fit in one, so that a finished
// end marked after them is found for all of them. `innerEnds` (counted from `bytes`, ascending) are
// finished ends among them.
void appendWhole(BackgroundWrite& output, const char* bytes, std::size_t size, const std::uint32_t* innerEnds = nullptr,
                 std::size_t innerEndCount = 0);

// Marks the end of what was appended so far as a finished end.
void markFinished(BackgroundWrite& output);

// The file's end once everything appended so far is written.
std::uint64_t appendedEnd(const BackgroundWrite& output);

// Hands over what is filled and waits until all of it is written: 0 or the errno of the first failed
// write (that failure stays).
int drain(BackgroundWrite& output);

// The errno of the first failed write so far, or 0; nothing is waited for.
inline int writeFailure(const BackgroundWrite& output) { return output.failure.load(std::memory_order_acquire); }

// Drains, then cuts the file back to `end` (not before its last finished end), where the next bytes
// appended go: 0 or the errno.
int takeBackTo(BackgroundWrite& output, std::uint64_t end);

// Throws away what is appended and not handed over, waits for the thread to write what it has, and
// ends the thread. The file stays open: it is the caller's.
void endBackgroundWrite(BackgroundWrite& output);

// Async-signal-safe, on the owner's thread: nothing more reaches the file from now on, and the file's
// end after the last finished end it holds comes back.
std::uint64_t stopForExit(BackgroundWrite& output);

} // namespace platform
