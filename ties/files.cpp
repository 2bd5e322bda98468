#include "ties/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ties {
namespace {

// Large enough that a list of a million lines costs few system calls, small enough for the
// memory budget.
constexpr std::size_t readChunk = 128 * 1024;
constexpr std::size_t writeChunk = 128 * 1024;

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

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Makes unread bytes available; false when the file has nothing more.
bool fill(TextReader& reader) {
    if (reader.at < reader.end) return true;
    if (reader.exhausted || reader.fd < 0) return false;
    ssize_t got;
    do {
        got = ::read(reader.fd, reader.buffer.get(), readChunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        reader.exhausted = true;
        return false;
    }
    reader.at = 0;
    reader.end = static_cast<std::size_t>(got);
    if (const void* mark = std::memchr(reader.buffer.get(), endOfFileMark, reader.end)) {
        reader.end = static_cast<std::size_t>(static_cast<const char*>(mark) - reader.buffer.get());
        reader.exhausted = true;
    }
    return reader.at < reader.end;
}

// The next byte with carriage returns passed over, left unread; -1 at the end.
int nextByte(TextReader& reader) {
    while (fill(reader)) {
        char byte = reader.buffer[reader.at];
        if (byte != '\r') return static_cast<unsigned char>(byte);
        ++reader.at;
    }
    return -1;
}

} // namespace

bool openForReading(TextReader& reader, std::string_view name) {
    closeReader(reader);
    for (const std::string& found : namesMatching(name)) {
        // Non-blocking so that a pipe of that name cannot stall the open.
        int fd = ::open(found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        reader.fd = fd;
        reader.buffer = std::make_unique<char[]>(readChunk);
        reader.at = reader.end = 0;
        reader.exhausted = false;
        return true;
    }
    return false;
}

bool isOpen(const TextReader& reader) { return reader.fd >= 0; }

void closeReader(TextReader& reader) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
    reader.buffer.reset();
    reader.at = reader.end = 0;
    reader.exhausted = true;
}

bool readLine(TextReader& reader, std::string& line) {
    line.clear();
    bool lineEnded = false;
    while (!lineEnded && fill(reader)) {
        const char* from = reader.buffer.get() + reader.at;
        std::size_t size = reader.end - reader.at;
        const void* found = std::memchr(from, '\n', size);
        if (found != nullptr) {
            size = static_cast<std::size_t>(static_cast<const char*>(found) - from);
            lineEnded = true;
        }
        line.append(from, size);
        reader.at += size + (lineEnded ? 1 : 0);
    }
    if (line.find('\r') != std::string::npos) std::erase(line, '\r');
    return lineEnded || !line.empty();
}

void skipLine(TextReader& reader) {
    while (fill(reader)) {
        const char* from = reader.buffer.get() + reader.at;
        std::size_t size = reader.end - reader.at;
        if (const void* found = std::memchr(from, '\n', size)) {
            reader.at += static_cast<std::size_t>(static_cast<const char*>(found) - from) + 1;
            return;
        }
        reader.at = reader.end;
    }
}

int peekChar(TextReader& reader) { return nextByte(reader); }

int getChar(TextReader& reader) {
    int byte = nextByte(reader);
    if (byte >= 0) ++reader.at;
    return byte;
}

bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName) {
    std::vector<std::string> found = namesMatching(name);
    std::string target = found.empty() ? std::string(newName) : found.front();
    // Non-blocking so that a pipe of that name without a reader fails instead of waiting.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    writer.fd = fd;
    writer.pending.clear();
    writer.failed = false;
    return true;
}

bool isOpen(const TextWriter& writer) { return writer.fd >= 0; }

void writeBytes(TextWriter& writer, std::string_view bytes) { writer.pending.append(bytes); }

void writeLineEnd(TextWriter& writer) { writer.pending.append("\r\n"); }

bool flushWriter(TextWriter& writer) {
    if (writer.fd < 0 || writer.failed) return !writer.failed;
    if (!writer.pending.empty() && !writeAll(writer.fd, writer.pending.data(), writer.pending.size()))
        writer.failed = true;
    writer.pending.clear();
    if (writer.pending.capacity() > keptPendingCapacity) std::string().swap(writer.pending);
    return !writer.failed;
}

bool flushIfFull(TextWriter& writer) {
    if (writer.pending.size() < writeChunk) return !writer.failed;
    return flushWriter(writer);
}

bool closeWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    flushWriter(writer);
    if (::close(writer.fd) != 0) writer.failed = true;
    writer.fd = -1;
    return !writer.failed;
}

void deleteFile(std::string_view name) {
    for (const std::string& found : namesMatching(name)) ::unlink(found.c_str());
}

} // namespace ties
