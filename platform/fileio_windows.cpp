// The contents of files on Windows: handles opened with every sharing mode (platform/fileio_windows.h),
// under the C library's descriptors as folder_windows.cpp has them; identity from the volume's serial
// number and the file's index, change time from NTFS's change time (its last write where there is none).
#include "platform/fileio.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/fileio_windows.h"
#include "platform/utf16_windows.h"

namespace platform {

namespace winfiles {

namespace {

// Windows' errors as the error numbers the callers word.
struct ErrorNumber {
    DWORD error;
    int number;
};
constexpr ErrorNumber errorNumbers[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},  {ERROR_INVALID_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},      {ERROR_WRITE_PROTECT, EROFS},    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},     {ERROR_DISK_FULL, ENOSPC},       {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_SHARING_VIOLATION, EBUSY},   {ERROR_LOCK_VIOLATION, EBUSY},   {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DIRECTORY, ENOTDIR},         {ERROR_DIR_NOT_EMPTY, ENOTEMPTY}, {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_NEGATIVE_SEEK, EINVAL},  {ERROR_INVALID_PARAMETER, EINVAL},
};

} // namespace

int errorNumberOf(DWORD error) {
    for (const ErrorNumber& known : errorNumbers)
        if (known.error == error) return known.number;
    return EIO;
}

int lastErrorNumber() { return errorNumberOf(::GetLastError()); }

int descriptorOf(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

HANDLE handleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

} // namespace winfiles

namespace {

using namespace winfiles;

// The words for each error number, the same on every Windows whatever its language; the C library's
// own differ from a Linux run's, and a sharing violation (EBUSY) says that another program holds the
// file, short enough for one line after the longest "***Error" it follows.
struct ErrorWords {
    int number;
    const char* text;
};
constexpr ErrorWords errorWords[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EROFS, "Read-only file system"},
    {EEXIST, "File exists"},
    {ENOSPC, "No space left on device"},
    {EBUSY, "In use by another program"},
    {EXDEV, "Invalid cross-device link"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {ENOTEMPTY, "Directory not empty"},
    {ENOMEM, "Cannot allocate memory"},
    {ENAMETOOLONG, "File name too long"},
    {EBADF, "Bad file descriptor"},
    {EMFILE, "Too many open files"},
    {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},
};

// FILETIME counts 100 ns from 1601; the states count from 1970 as on Unix.
constexpr std::int64_t ticksFrom1601To1970 = 116444736000000000LL;
constexpr std::int64_t ticksPerSecond = 10000000;

void takeTime(std::int64_t ticks, FileState& state) {
    ticks -= ticksFrom1601To1970;
    std::int64_t seconds = ticks / ticksPerSecond;
    std::int64_t rest = ticks % ticksPerSecond;
    if (rest < 0) {
        rest += ticksPerSecond;
        --seconds;
    }
    state.changeSeconds = seconds;
    state.changeNanoseconds = rest * 100;
}

bool stateOfHandle(HANDLE handle, FileState& state) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) return false;
    state.identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ::GetFileType(handle) == FILE_TYPE_DISK;
    // The change time moves with every write and every change of the file's facts; the last write
    // time stands in where the file system keeps none.
    FILE_BASIC_INFO basic{};
    std::int64_t ticks = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) && basic.ChangeTime.QuadPart != 0)
        ticks = basic.ChangeTime.QuadPart;
    takeTime(ticks, state);
    return true;
}

// The file a name leads to, opened for nothing but its facts (a folder too), links followed.
HANDLE openForFacts(const std::string& name) {
    return ::CreateFileW(wideOf(name).c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

std::string errorText(int error) {
    for (const ErrorWords& words : errorWords)
        if (words.number == error) return words.text;
    return "Error " + std::to_string(error);
}

bool isMissingFile(int error) { return error == ENOENT || error == ENOTDIR; }

int openForReading(const std::string& name, FileState& state, int& error, bool& notRegular) {
    error = 0;
    notRegular = false;
    const std::wstring wide = wideOf(name);
    // A folder is refused before the open, which would not take it anyway.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lastErrorNumber();
        return -1;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = EISDIR;
        return -1;
    }
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A program holding the file without read sharing: ERROR_SHARING_VIOLATION, worded as such.
        error = lastErrorNumber();
        return -1;
    }
    // A device (CON, NUL, a printer port) or a pipe under the name is not read.
    if (!stateOfHandle(handle, state) || !state.regular) {
        ::CloseHandle(handle);
        notRegular = true;
        return -1;
    }
    const int fd = descriptorOf(handle, _O_RDONLY | _O_BINARY);
    if (fd < 0) error = EMFILE;
    return fd;
}

bool stateOf(int fd, FileState& state) { return stateOfHandle(handleOf(fd), state); }

bool stateOfName(const std::string& name, FileState& state) {
    HANDLE handle = openForFacts(name);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = stateOfHandle(handle, state);
    ::CloseHandle(handle);
    return known;
}

long long readAt(int fd, char* into, std::size_t size, std::uint64_t offset, int& error) {
    HANDLE handle = handleOf(fd);
    // A read at an offset moves a synchronous handle's position: it is put back afterwards.
    LARGE_INTEGER position{};
    const bool known = ::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT);
    std::size_t got = 0;
    int failure = 0;
    while (got < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        DWORD done = 0;
        if (!::ReadFile(handle, into + got, asked, &done, &at)) {
            const DWORD why = ::GetLastError();
            if (why == ERROR_HANDLE_EOF) break;
            failure = errorNumberOf(why);
            break;
        }
        if (done == 0) break;
        got += done;
    }
    if (known) ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    if (failure != 0) {
        error = failure;
        return -1;
    }
    return static_cast<long long>(got);
}

int writeAll(int fd, const void* bytes, std::size_t size, std::uint64_t& written) {
    HANDLE handle = handleOf(fd);
    const char* from = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD done = 0;
        if (!::WriteFile(handle, from, asked, &done, nullptr)) return lastErrorNumber();
        if (done == 0) return ENOSPC;
        from += done;
        size -= done;
        written += done;
    }
    return 0;
}

int writeAll(int fd, const void* bytes, std::size_t size) {
    std::uint64_t written = 0;
    return writeAll(fd, bytes, size, written);
}

int createForWriting(const std::string& name, int& error) {
    HANDLE handle = ::CreateFileW(wideOf(name).c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastErrorNumber();
        return -1;
    }
    const int fd = descriptorOf(handle, _O_WRONLY | _O_BINARY);
    if (fd < 0) error = EMFILE;
    return fd;
}

long long sizeOf(int fd) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(fd), &size)) return -1;
    return size.QuadPart;
}

int cutTo(int fd, std::uint64_t size) {
    HANDLE handle = handleOf(fd);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) return lastErrorNumber();
    return 0;
}

int syncFile(int fd) { return ::FlushFileBuffers(handleOf(fd)) ? 0 : lastErrorNumber(); }

int closeFile(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

} // namespace platform
