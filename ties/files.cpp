#include "ties/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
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

// A buffer that once held a huge block is given back rather than kept for the rest of the run.
constexpr std::size_t keptPendingCapacity = 4 * writeChunk;

constexpr char endOfFileMark = 26;

// The folder's own spellings of a name, sorted so that the choice among several is always the same.
std::vector<std::string> namesMatching(std::string_view name) {
    std::vector<std::string> found;
    DIR* folder = ::opendir(".");
    if (folder == nullptr) return found;
    std::string wanted(name);
    while (const dirent* item = ::readdir(folder))
        if (::strcasecmp(item->d_name, wanted.c_str()) == 0) found.emplace_back(item->d_name);
    ::closedir(folder);
    std::sort(found.begin(), found.end());
    return found;
}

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

// Writes what the writer borrowed from a reader's buffer; afterwards neither points to the other.
void flushBorrowed(TextWriter& writer) {
    if (!writer.borrowed.empty() && !writer.failed &&
        !writeAll(writer.fd, writer.borrowed.data(), writer.borrowed.size(), writer.written))
        writer.failed = true;
    dropWrittenEnds(writer);
    writer.borrowed = {};
    if (writer.lender != nullptr) writer.lender->borrower = nullptr;
    writer.lender = nullptr;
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

// Reads more of the file after what the buffer holds, keeping the bytes from `keep` on. False when
// the file has nothing more: its end, a read error, or the mark that ends it.
bool readMore(TextReader& reader) {
    if (reader.exhausted || reader.fd < 0) return false;
    // The bytes are about to move: whatever a writer still has to take from here goes first.
    if (reader.borrower != nullptr) flushBorrowed(*reader.borrower);
    std::size_t kept = reader.end - reader.keep;
    if (reader.keep > 0) std::memmove(reader.buffer, reader.buffer + reader.keep, kept);
    reader.at -= reader.keep;
    reader.end = kept;
    reader.keep = 0;
    std::size_t wanted = reader.capacity;
    if (wanted < readStep) wanted = readStep;
    if (kept + readStep > wanted) wanted = std::max(2 * reader.capacity, kept + readStep); // one block does not fit
    if (reader.capacity > keptBufferCapacity && kept + readStep <= keptBufferCapacity) wanted = keptBufferCapacity;
    if (wanted != reader.capacity && !resizeBuffer(reader, wanted)) {
        reader.exhausted = true; // no room for more counts as the end, like a read error
        return false;
    }
    ssize_t got;
    do got = ::read(reader.fd, reader.buffer + reader.end, reader.capacity - reader.end);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        reader.exhausted = true; // a read error counts as the end
        return false;
    }
    std::size_t oldEnd = reader.end;
    reader.end += static_cast<std::size_t>(got);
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

// The file opened for reading, or -1 with `why` empty for a missing file and saying why otherwise.
// The kind is looked at before the open, so that a device is never opened and a pipe never waited on.
int openRegular(const std::string& name, std::string& why) {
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
        int fd = openRegular(found, why);
        if (fd < 0) {
            if (refusal.empty()) refusal = why;
            continue;
        }
        refusal.clear();
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        reader.fd = fd;
        reader.keep = reader.at = reader.end = 0;
        reader.exhausted = false;
        return true;
    }
    return false;
}

void closeReader(TextReader& reader) {
    if (reader.borrower != nullptr) flushBorrowed(*reader.borrower);
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
    releaseBuffer(reader);
    reader.keep = reader.at = reader.end = 0;
    reader.exhausted = true;
}

void startBlock(TextReader& reader) { reader.keep = reader.at; }

bool nextLineAfterRefill(TextReader& reader, LineSpan& line) {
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

std::string existingSpelling(std::string_view name, std::string_view newName) {
    std::vector<std::string> found = namesMatching(name);
    return found.empty() ? std::string(newName) : found.front();
}

namespace {

// A writer on a file just made, empty: nothing pending, nothing written, its start a whole point.
void startWriting(TextWriter& writer, int fd) {
    writer.fd = fd;
    writer.pending.clear();
    writer.failed = false;
    writer.written = 0;
    writer.wholeEnds.assign(1, 0);
    writer.wholeWritten = 0;
}

} // namespace

bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName) {
    std::string target = existingSpelling(name, newName);
    // Non-blocking so that a pipe of that name without a reader fails instead of waiting.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    startWriting(writer, fd);
    return true;
}

bool createTemporary(TextWriter& writer, char* pattern) {
    int fd = ::mkostemp(pattern, O_CLOEXEC);
    if (fd < 0) return false;
    // As if created by name: what the user's umask allows, not the private mode of a temporary.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    startWriting(writer, fd);
    return true;
}

void writeBytes(TextWriter& writer, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!writer.borrowed.empty()) flushBorrowed(writer);
    writer.pending.append(bytes);
}

void writeLineEnd(TextWriter& writer) { writeBytes(writer, "\r\n"); }

void writeReaderBytes(TextWriter& writer, TextReader& reader, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!writer.pending.empty()) flushPending(writer);
    if (reader.borrower != nullptr && reader.borrower != &writer) flushBorrowed(*reader.borrower);
    bool follows = writer.lender == &reader && writer.borrowed.data() + writer.borrowed.size() == bytes.data();
    if (!writer.borrowed.empty() && !follows) flushBorrowed(writer);
    writer.borrowed = writer.borrowed.empty() ? bytes
                                              : std::string_view(writer.borrowed.data(), writer.borrowed.size() + bytes.size());
    writer.lender = &reader;
    reader.borrower = &writer;
}

bool flushWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    flushBorrowed(writer);
    flushPending(writer);
    return !writer.failed;
}

bool flushIfFull(TextWriter& writer) {
    // Borrowed bytes wait for the reader to need its room: fewer and larger writes.
    if (writer.pending.size() < writeChunk) return !writer.failed;
    return flushWriter(writer);
}

void markWhole(TextWriter& writer) {
    if (writer.failed) return;
    std::uint64_t point = writer.written + writer.pending.size() + writer.borrowed.size();
    writer.wholeEnds.push_back(point);
    // With nothing waiting to be written the new point is on the file already.
    if (point == writer.written) dropWrittenEnds(writer);
}

void cutToWhole(const TextWriter& writer) {
    int fd = writer.fd;
    if (fd < 0) return;
    // The file's own size rather than `written`: a signal may come while a write is under way.
    auto whole = static_cast<off_t>(writer.wholeWritten.load(std::memory_order_relaxed));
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
    writer.borrowed = {};
    if (writer.lender != nullptr) writer.lender->borrower = nullptr;
    writer.lender = nullptr;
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

void deleteFile(std::string_view name) {
    for (const std::string& found : namesMatching(name)) ::unlink(found.c_str());
}

namespace {

bool isSameInode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

bool keepUnderName(std::string_view from, std::string_view to, std::string_view newTo, std::string& why) {
    why.clear();
    std::vector<std::string> found = namesMatching(from);
    if (found.empty()) return true;
    const std::string& kept = found.front();
    struct stat keptStatus {};
    if (::stat(kept.c_str(), &keptStatus) != 0 || !S_ISREG(keptStatus.st_mode)) {
        struct stat own {};
        if (::lstat(kept.c_str(), &own) == 0 && !S_ISDIR(own.st_mode)) ::unlink(kept.c_str());
        return true;
    }
    std::string target = existingSpelling(to, newTo);
    // The same file under both names (a second name, or `from` a link to it): a rename would do
    // nothing, and the new file made under `from` would then cut it. The other name keeps it already.
    struct stat targetStatus {};
    struct stat targetOwn {};
    if (::stat(target.c_str(), &targetStatus) == 0 && isSameInode(keptStatus, targetStatus) &&
        ::lstat(target.c_str(), &targetOwn) == 0 && !S_ISLNK(targetOwn.st_mode)) {
        if (::unlink(kept.c_str()) == 0) return true;
        why = errorText(errno);
        return false;
    }
    if (::rename(kept.c_str(), target.c_str()) == 0) return true;
    why = errorText(errno);
    return false;
}

} // namespace ties
