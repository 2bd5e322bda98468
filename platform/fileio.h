// What the programs do with the contents of a file: open, read at a place, write all of it, look at
// its identity, size and change time, cut it back, sync and close it.
//
// Files are named as the folder spells them; finding the spelling is the caller's. Every call that can
// fail says why with the system's error number (0: none). The POSIX variant is fileio_posix.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Which file a name or an open file leads to; two with the same identity are one file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What tells one state of a file from another: which file it is, its size and when it last changed.
// Any write to the file, any change of its size, and a new file under the name give another state.
struct FileState {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    bool regular = false;
    bool operator==(const FileState&) const = default;
};

// Why a call failed, in words that do not change with the locale.
std::string errorText(int error);

// Whether the error says there is no such file (a link that leads nowhere is none).
bool isMissingFile(int error);

// Opens a regular file for reading, telling the file read to expect reading from its start to its end.
// A folder, device or pipe of that name is never opened (nor waited on): -1 with `error` EISDIR or,
// for anything else that is not a regular file, 0 and `notRegular` set. Otherwise -1 and the errno.
int openForReading(const std::string& name, FileState& state, int& error, bool& notRegular);

// The state of an open file, or of the file a name leads to (through links); false when there is none.
bool stateOf(int fd, FileState& state);
bool stateOfName(const std::string& name, FileState& state);

// Whether two states are of the same file, whatever its size or change time.
inline bool isSameFile(const FileState& one, const FileState& other) { return one.identity == other.identity; }

// Reads `size` bytes at `offset` (the file position untouched), less only at the file's end: the bytes
// read, or -1 with the errno in `error`.
long long readAt(int fd, char* into, std::size_t size, std::uint64_t offset, int& error);

// Writes every byte at the file position: 0, or the errno of the failure. A write that takes no byte
// of a request that is not empty counts as a full disk (ENOSPC). `written` counts what reached the file
// either way. Async-signal-safe.
int writeAll(int fd, const void* bytes, std::size_t size, std::uint64_t& written);
int writeAll(int fd, const void* bytes, std::size_t size);

// Creates or empties the file of that name for writing, with the permissions any new file gets. A pipe
// without a reader fails rather than waits. -1 and the errno in `error` when it cannot be had.
int createForWriting(const std::string& name, int& error);

// The file's size now, or -1. Async-signal-safe.
long long sizeOf(int fd);

// Cuts the file to `size` bytes and puts its position there: 0 or the errno. Async-signal-safe.
int cutTo(int fd, std::uint64_t size);

// Has what was written reach the disk: 0 or the errno.
int syncFile(int fd);

// 0 or the errno of a failed close; the descriptor is gone either way.
int closeFile(int fd);

} // namespace platform
