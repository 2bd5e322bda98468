/*
 * Opens, reads, writes, cuts and closes files through POSIX descriptors, reporting failure as an
 * errno value, -1 or false. openForReading and createForWriting hand out a plain descriptor, which
 * the caller owns until it passes it to closeFile. Both ways of asking for a file's state, by
 * descriptor and by name, end in takeState, so their results can be compared with each other.
 * Nothing is remembered between calls.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Device and inode together identify a file whatever name led to it. The change time also moves
// when only the mode or the links change, not just the contents.
void takeState(const struct stat& status, FileState& state) {
    state.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    state.size = static_cast<std::uint64_t>(status.st_size);
    state.changeSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    state.changeNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    state.regular = S_ISREG(status.st_mode);
}

// Refuses what is not a regular file: a folder says so, anything else is "not regular".
bool refuseKind(const struct stat& status, int& error, bool& notRegular) {
    if (S_ISREG(status.st_mode)) return false;
    if (S_ISDIR(status.st_mode)) error = EISDIR;
    else notRegular = true;
    return true;
}

} // namespace

std::string errorText(int error) {
    // Gives null for a number it does not know, so 9999 becomes "Error 9999".
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Error " + std::to_string(error);
}

// ENOTDIR counts as missing too: in "a/b" with "a" a plain file, nothing can stand under that
// name.
bool isMissingFile(int error) { return error == ENOENT || error == ENOTDIR; }

int openForReading(const std::string& name, FileState& state, int& error, bool& notRegular) {
    error = 0;
    notRegular = false;
    // The kind is looked at before the open, so that a device is never opened and a pipe never waited on.
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        error = errno;
        return -1;
    }
    if (refuseKind(status, error, notRegular)) return -1;
    // Non-blocking so that a pipe put there since the look cannot stall the open.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The name may lead elsewhere since the first look, so the open descriptor is what decides.
    if (::fstat(fd, &status) != 0 || refuseKind(status, error, notRegular)) {
        // A failed fstat sets neither result; this way a caller that gets -1 still finds a reason.
        if (error == 0 && !notRegular) notRegular = true;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    takeState(status, state);
    return fd;
}

bool stateOf(int fd, FileState& state) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return false;
    takeState(status, state);
    return true;
}

bool stateOfName(const std::string& name, FileState& state) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) return false;
    takeState(status, state);
    return true;
}

long long readAt(int fd, char* into, std::size_t size, std::uint64_t offset, int& error) {
    std::size_t got = 0;
    // One pread may give less than asked. With 6 bytes left and 10 wanted, the first round gives
    // 6, the next 0, and the result is 6: a short count means the end of the file, not an error.
    while (got < size) {
        ssize_t done = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) {
            error = errno;
            return -1;
        }
        if (done == 0) break;
        got += static_cast<std::size_t>(done);
    }
    return static_cast<long long>(got);
}

// Adds to `written` without clearing it, so after a failure the caller can still tell how many
// bytes went out.
int writeAll(int fd, const void* bytes, std::size_t size, std::uint64_t& written) {
    const char* from = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t done = ::write(fd, from, size);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return errno;
        // No progress without an error would otherwise loop forever.
        if (done == 0) return ENOSPC;
        from += done;
        size -= static_cast<std::size_t>(done);
        written += static_cast<std::uint64_t>(done);
    }
    return 0;
}

int writeAll(int fd, const void* bytes, std::size_t size) {
    std::uint64_t written = 0;
    return writeAll(fd, bytes, size, written);
}

int createForWriting(const std::string& name, int& error) {
    // Non-blocking so that a pipe of that name without a reader fails instead of waiting.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long long sizeOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return -1;
    return static_cast<long long>(status.st_size);
}

int cutTo(int fd, std::uint64_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return errno;
    // ftruncate leaves the position alone. Cut from 100 bytes to 40 with the position at 100, the
    // next write would leave 60 zero bytes in between.
    if (::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) return errno;
    return 0;
}

int syncFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int closeFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

} // namespace platform
