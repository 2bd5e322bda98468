#include "ties/files.h"
#include "ties/files_testing.h"
#include "ties/listnames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ties {
namespace {

// Each read brings this much: small enough to keep the memory a run needs low, large enough that
// a read costs little against the bytes it brings.
constexpr std::size_t readStep = 1024 * 1024;
// A buffer grown for one huge block is given back once that block is done.
constexpr std::size_t keptBufferCapacity = 4 * readStep;
constexpr std::size_t writeChunk = 64 * 1024;
constexpr std::size_t copyChunk = readStep;

// A buffer that once held a huge block is given back rather than kept for the rest of the run.
constexpr std::size_t keptPendingCapacity = 4 * writeChunk;

constexpr char endOfFileMark = 26;

// Every byte, or false; `written` counts those that reached the file either way.
bool writeAll(int fd, const char* data, std::size_t size, std::uint64_t& written) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
        written += static_cast<std::uint64_t>(done);
    }
    return true;
}

// Points marked whole that are on the file already: only the last of them is still needed.
void dropWrittenEnds(TextWriter& writer) {
    auto& ends = writer.wholeEnds;
    auto firstUnwritten = std::upper_bound(ends.begin(), ends.end(), writer.written);
    if (firstUnwritten - ends.begin() > 1) ends.erase(ends.begin(), firstUnwritten - 1);
    writer.wholeWritten.store(ends.front(), std::memory_order_relaxed);
}

void flushPending(TextWriter& writer) {
    if (!writer.pending.empty() && !writer.failed &&
        !writeAll(writer.fd, writer.pending.data(), writer.pending.size(), writer.written))
        writer.failed = true;
    writer.pending.clear();
    if (writer.pending.capacity() > keptPendingCapacity) std::string().swap(writer.pending);
    dropWrittenEnds(writer);
}

void forgetCopy(TextWriter& writer) {
    if (writer.copySource != nullptr) writer.copySource->copier = nullptr;
    writer.copySource = nullptr;
    writer.copySize = 0;
}

void takeCopyEnd(TextWriter& writer, const platform::CopyResult& result) {
    writer.written += result.copied;
    if (result.end == platform::CopyEnd::done) return;
    writer.copyEnd = result;
    writer.failed = true;
}

// Waits for the copying thread to copy what it was handed, and takes over what it did.
void finishBehind(TextWriter& writer) {
    if (!writer.behind) return;
    platform::CopyResult result = platform::finishCopyBehind();
    writer.handedOver = 0;
    takeCopyEnd(writer, result);
    // The whole points the thread copied count before the writer stops asking the thread for them:
    // a signal in between must not cut the file back to before the stretch.
    dropWrittenEnds(writer);
    writer.behind = false;
}

// Hands the stretch owed so far, which ends whole or not, to the copying thread; where there is none,
// the stretch stays owed and is copied at the next flush.
void copyBehind(TextWriter& writer, bool whole) {
    if (writer.copySize == 0 || writer.failed) return;
    if (!writer.behind) {
        if (!platform::startCopyBehind(writer.copySource->fd, writer.copyOffset, writer.fd, writer.written)) return;
        writer.behind = true;
    }
    writer.copyOffset += writer.copySize;
    writer.handedOver += writer.copySize;
    writer.copySize = 0;
    platform::copyBehindTo(writer.copyOffset, whole);
}

// Copies the stretch of a reader's file the writer still owes; afterwards neither points to the other.
void flushCopy(TextWriter& writer) {
    finishBehind(writer);
    if (writer.copySize > 0 && !writer.failed) {
        takeCopyEnd(writer, platform::copyFileBytes(writer.copySource->fd, writer.copyOffset, writer.fd, writer.copySize));
    }
    dropWrittenEnds(writer);
    forgetCopy(writer);
}

void releaseBuffer(TextReader& reader) {
    std::free(reader.buffer);
    reader.buffer = nullptr;
    reader.capacity = 0;
}

bool resizeBuffer(TextReader& reader, std::size_t capacity) {
    void* resized = std::realloc(reader.buffer, capacity);
    if (resized == nullptr) return false;
    reader.buffer = static_cast<char*>(resized);
    reader.capacity = capacity;
    return true;
}

// Reads from the file into `to` at `from` until `size` bytes came; false, the reader marked, when the
// file ended before them or a read failed.
bool readAll(TextReader& reader, char* to, std::uint64_t from, std::size_t size) {
    while (size > 0) {
        ssize_t got = ::pread(reader.fd, to, size, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) reader.readError = errno;
            else reader.shortened = true;
            reader.exhausted = true;
            return false;
        }
        to += got;
        from += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads more of the file after what the buffer holds, keeping the bytes from `keep` on. False when
// the file has nothing more: its end (as it was opened), a read error, or the mark that ends it.
bool readMore(TextReader& reader) {
    if (reader.exhausted || reader.fd < 0) return false;
    std::uint64_t left = reader.size - (reader.offset + reader.end);
    if (left == 0) {
        reader.exhausted = true;
        return false;
    }
    std::size_t kept = reader.end - reader.keep;
    if (reader.keep > 0) std::memmove(reader.buffer, reader.buffer + reader.keep, kept);
    reader.offset += reader.keep;
    reader.at -= reader.keep;
    reader.end = kept;
    reader.keep = 0;
    std::size_t wanted = reader.capacity;
    if (wanted < readStep) wanted = readStep;
    if (kept + readStep > wanted) wanted = std::max(2 * reader.capacity, kept + readStep); // one block does not fit
    if (reader.capacity > keptBufferCapacity && kept + readStep <= keptBufferCapacity) wanted = keptBufferCapacity;
    if (wanted != reader.capacity && !resizeBuffer(reader, wanted)) {
        // No room for more is a failed read, not the list's end: the rest of it would go missing.
        reader.readError = ENOMEM;
        reader.exhausted = true;
        return false;
    }
    // Each read fills the room there is: fewer and larger reads.
    std::size_t wantedBytes = static_cast<std::size_t>(std::min<std::uint64_t>(reader.capacity - reader.end, left));
    if (!readAll(reader, reader.buffer + reader.end, reader.offset + reader.end, wantedBytes)) return false;
    std::size_t oldEnd = reader.end;
    reader.end += wantedBytes;
    if (const void* mark = std::memchr(reader.buffer + oldEnd, endOfFileMark, reader.end - oldEnd)) {
        reader.end = static_cast<std::size_t>(static_cast<const char*>(mark) - reader.buffer);
        reader.exhausted = true;
    }
    return reader.end > oldEnd;
}

// The next byte with carriage returns passed over, left unread; -1 at the end.
int nextByte(TextReader& reader) {
    for (;;) {
        while (reader.at < reader.end) {
            char byte = reader.buffer[reader.at];
            if (byte != '\r') return static_cast<unsigned char>(byte);
            ++reader.at;
        }
        reader.keep = reader.at;
        if (!readMore(reader)) return -1;
    }
}

} // namespace

std::string errorText(int error) {
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Error " + std::to_string(error);
}

namespace {

constexpr std::string_view notRegular = "Not a regular file";

// Gone, or a link that leads nowhere: no file of that name.
bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

std::string kindRefusal(mode_t mode) { return S_ISDIR(mode) ? errorText(EISDIR) : std::string(notRegular); }

// The file opened for reading, its size in `size`, or -1 with `why` empty for a missing file and
// saying why otherwise. The kind is looked at before the open, so that a device is never opened and a
// pipe never waited on.
int openRegular(const std::string& name, std::string& why, std::uint64_t& size) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        why = isMissing(errno) ? "" : errorText(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        why = kindRefusal(status.st_mode);
        return -1;
    }
    // Non-blocking so that a pipe put there since the look cannot stall the open.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = isMissing(errno) ? "" : errorText(errno);
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = kindRefusal(status.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::uint64_t>(status.st_size);
    return fd;
}

} // namespace

bool openForReading(TextReader& reader, std::string_view name) {
    std::string ignored;
    return openForReading(reader, name, ignored);
}

bool openForReading(TextReader& reader, std::string_view name, std::string& refusal) {
    closeReader(reader);
    refusal.clear();
    for (const std::string& found : namesMatching(name)) {
        std::string why;
        std::uint64_t size = 0;
        int fd = openRegular(found, why, size);
        if (fd < 0) {
            if (refusal.empty()) refusal = why;
            continue;
        }
        refusal.clear();
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        reader.fd = fd;
        reader.keep = reader.at = reader.end = 0;
        reader.exhausted = false;
        reader.offset = 0;
        reader.size = size;
        reader.shortened = false;
        reader.readError = 0;
        reader.mayDrop = reader.dropped = false;
        return true;
    }
    return false;
}

void closeReader(TextReader& reader) {
    // A writer that still has to copy from this file does so while it is open.
    if (reader.copier != nullptr) flushCopy(*reader.copier);
    reader.copyAhead = nullptr;
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
    releaseBuffer(reader);
    reader.keep = reader.at = reader.end = 0;
    reader.exhausted = true;
}

void startBlock(TextReader& reader) {
    reader.keep = reader.at;
    reader.blockOffset = reader.aheadEnd = reader.offset + reader.at;
    reader.dropped = false;
}

namespace {

// Copies the block's lines up to `upTo`, seen and let go, ahead of its end: a long block that goes out
// unchanged is copied while it is still being scanned.
void copyAheadTo(TextReader& reader, std::uint64_t upTo) {
    TextWriter& writer = *reader.copyAhead;
    if (!writer.seekable || writer.failed || upTo <= reader.aheadEnd) return;
    // The whole blocks owed before it go first, as whole: a cut may keep them.
    if (writer.copySource == &reader && writer.copyOffset + writer.copySize == reader.aheadEnd) copyBehind(writer, true);
    copyReaderBytes(writer, reader, reader.aheadEnd, upTo - reader.aheadEnd);
    reader.aheadEnd = upTo;
    copyBehind(writer, false);
}

// Takes back what was copied ahead of a block that turns out to need its entries: the file is cut
// back to the block's start, where the block's lines go again as they are written.
void takeBackAhead(TextReader& reader) {
    std::uint64_t ahead = reader.aheadEnd - reader.blockOffset;
    if (ahead == 0 || reader.copyAhead == nullptr) return;
    reader.aheadEnd = reader.blockOffset;
    TextWriter& writer = *reader.copyAhead;
    flushCopy(writer);
    if (writer.failed) return;
    std::uint64_t blockStart = writer.written - ahead;
    if (::ftruncate(writer.fd, static_cast<off_t>(blockStart)) != 0 ||
        ::lseek(writer.fd, static_cast<off_t>(blockStart), SEEK_SET) < 0) {
        writer.failed = true;
        return;
    }
    writer.written = blockStart;
}

} // namespace

bool reloadBlock(TextReader& reader) {
    takeBackAhead(reader);
    if (!reader.dropped) return true;
    std::uint64_t keptFrom = reader.offset + reader.keep;
    auto missing = static_cast<std::size_t>(keptFrom - reader.blockOffset);
    std::size_t kept = reader.end - reader.keep;
    // Exactly the block and what was read after it: a huge block costs no more than its bytes.
    auto* whole = static_cast<char*>(std::malloc(missing + kept));
    if (whole == nullptr) {
        reader.readError = ENOMEM;
        reader.exhausted = true;
        return false;
    }
    if (!readAll(reader, whole, reader.blockOffset, missing)) {
        std::free(whole);
        return false;
    }
    if (kept > 0) std::memcpy(whole + missing, reader.buffer + reader.keep, kept);
    std::free(reader.buffer);
    reader.buffer = whole;
    reader.capacity = missing + kept;
    reader.at = reader.at - reader.keep + missing;
    reader.end = missing + kept;
    reader.keep = 0;
    reader.offset = reader.blockOffset;
    reader.dropped = false;
    return true;
}

bool nextLineAfterRefill(TextReader& reader, LineSpan& line) {
    // The block's lines seen so far can go: only the one to come has to stay whole in the buffer.
    if (reader.mayDrop && reader.at > reader.keep) {
        if (reader.copyAhead != nullptr) copyAheadTo(reader, reader.offset + reader.at);
        reader.keep = reader.at;
        reader.dropped = true;
    }
    line.start = reader.at - reader.keep;
    std::size_t searched = reader.end - reader.keep; // from the block start: no line feed before this
    bool ended = false;
    std::size_t feed = 0;
    while (!ended && readMore(reader)) {
        const char* base = reader.buffer + reader.keep;
        std::size_t held = reader.end - reader.keep;
        if (const void* found = std::memchr(base + searched, '\n', held - searched)) {
            feed = static_cast<std::size_t>(static_cast<const char*>(found) - base);
            ended = true;
        }
        searched = held;
    }
    const char* text = reader.buffer + reader.keep + line.start;
    line.size = (ended ? feed : reader.end - reader.keep) - line.start;
    reader.at = reader.keep + line.start + line.size + (ended ? 1 : 0);
    line.endsInCrLf = ended && line.size > 0 && text[line.size - 1] == '\r';
    std::size_t returns = static_cast<std::size_t>(std::count(text, text + line.size, '\r'));
    line.otherReturns = returns > (line.endsInCrLf ? 1u : 0u);
    // What was read of a line when the file turned out not to be as it was opened is no line.
    if (!ended && readFailed(reader)) return false;
    // At the end of the file, a line of nothing but carriage returns is no line.
    return ended || returns < line.size;
}

void copyLineText(const TextReader& reader, const LineSpan& line, std::string& text) {
    text.assign(blockBytes(reader, line.start, line.size));
    if (text.find('\r') != std::string::npos) std::erase(text, '\r');
}

void skipLine(TextReader& reader) {
    for (;;) {
        const char* from = reader.buffer + reader.at;
        // Nothing is read before the first look at the file, so an empty buffer is not searched.
        const void* found = reader.at < reader.end ? std::memchr(from, '\n', reader.end - reader.at) : nullptr;
        if (found != nullptr) {
            reader.at += static_cast<std::size_t>(static_cast<const char*>(found) - from) + 1;
            return;
        }
        reader.at = reader.keep = reader.end;
        if (!readMore(reader)) return;
    }
}

int peekChar(TextReader& reader) { return nextByte(reader); }

int getChar(TextReader& reader) {
    int byte = nextByte(reader);
    if (byte >= 0) ++reader.at;
    return byte;
}

// A writer on a file just made, empty: nothing pending, nothing written, its start a whole point.
void startWriter(TextWriter& writer, int fd) {
    writer.fd = fd;
    writer.pending.clear();
    writer.failed = false;
    writer.copyEnd = {};
    writer.handedOver = 0;
    struct stat status {};
    writer.seekable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    writer.written = 0;
    writer.wholeEnds.assign(1, 0);
    writer.wholeWritten = 0;
}

bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName) {
    std::string target = existingSpelling(name, newName);
    // Non-blocking so that a pipe of that name without a reader fails instead of waiting.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    startWriter(writer, fd);
    return true;
}

void writeBytes(TextWriter& writer, std::string_view bytes) {
    if (bytes.empty()) return;
    if (writer.copySize > 0 || writer.behind) flushCopy(writer);
    writer.pending.append(bytes);
}

void writeLineEnd(TextWriter& writer) { writeBytes(writer, "\r\n"); }

void copyReaderBytes(TextWriter& writer, TextReader& reader, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return;
    if (!writer.pending.empty()) flushPending(writer);
    if (reader.copier != nullptr && reader.copier != &writer) flushCopy(*reader.copier);
    // A stretch that follows the one owed is one copy with it.
    bool follows = writer.copySource == &reader && writer.copyOffset + writer.copySize == offset;
    if ((writer.copySize > 0 || writer.behind) && !follows) flushCopy(writer);
    if (writer.copySize == 0) writer.copyOffset = offset;
    writer.copySize += size;
    writer.copySource = &reader;
    reader.copier = &writer;
}

bool flushWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    flushCopy(writer);
    flushPending(writer);
    return !writer.failed;
}

bool flushIfFull(TextWriter& writer) {
    // A copy that failed behind the reader ends the copying at once, so that the failure is known.
    if (writer.behind && platform::copyBehindFailed()) return flushWriter(writer);
    // A copy owed goes while the bytes it copies are still in the processor's cache from being read.
    if (writer.pending.size() < writeChunk && writer.copySize < copyChunk) return !writer.failed;
    return flushWriter(writer);
}

void markWhole(TextWriter& writer) {
    if (writer.failed) return;
    std::uint64_t point = writer.written + writer.handedOver + writer.pending.size() + writer.copySize;
    writer.wholeEnds.push_back(point);
    // With nothing waiting to be written the new point is on the file already.
    if (point == writer.written) dropWrittenEnds(writer);
    // Handed over in large stretches: each one wakes the copying thread.
    if (writer.copySize >= copyChunk) copyBehind(writer, true);
}

void cutToWhole(const TextWriter& writer) {
    int fd = writer.fd;
    if (fd < 0) return;
    // The file's own size rather than `written`: a signal may come while a write is under way.
    std::uint64_t wholeEnd = writer.wholeWritten.load(std::memory_order_relaxed);
    // The copying thread writes no more from here on; what it copied whole counts.
    if (writer.behind) wholeEnd = std::max(wholeEnd, platform::stopCopyBehind());
    auto whole = static_cast<off_t>(wholeEnd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size <= whole) return;
    // A cut that fails leaves the file as it was: on the way out there is nothing more to do about it.
    [[maybe_unused]] int ignored = ::ftruncate(fd, whole);
}

bool syncWriter(TextWriter& writer) {
    if (!flushWriter(writer)) return false;
    if (writer.fd >= 0 && ::fsync(writer.fd) != 0) writer.failed = true;
    return !writer.failed;
}

void abandonWriter(TextWriter& writer) {
    finishBehind(writer);
    forgetCopy(writer);
    writer.pending.clear();
    if (writer.fd >= 0) ::close(writer.fd);
    writer.fd = -1;
}

bool closeWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    flushWriter(writer);
    if (::close(writer.fd) != 0) writer.failed = true;
    writer.fd = -1;
    return !writer.failed;
}

bool isSameFile(const TextReader& reader, std::string_view name) {
    struct stat opened {};
    if (reader.fd < 0 || ::fstat(reader.fd, &opened) != 0) return false;
    for (const std::string& found : namesMatching(name)) {
        struct stat other {};
        if (::stat(found.c_str(), &other) == 0 && other.st_dev == opened.st_dev && other.st_ino == opened.st_ino)
            return true;
    }
    return false;
}

} // namespace ties
