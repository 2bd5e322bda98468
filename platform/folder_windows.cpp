// The current folder's names on Windows (NTFS and the like): names compared whatever their case, as
// Windows compares them, renames through MoveFileExW with write-through, and the run's lock as a
// byte-range lock beyond the lock file's end, which leaves its line readable by everyone. Files are
// opened with every sharing mode, delete included, so that another run may read, rename or remove
// them as it may on Unix; descriptors are the C library's over Windows' handles.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fileio_windows.h"
#include "platform/folder.h"
#include "platform/utf16_windows.h"

namespace platform {

namespace {

using namespace winfiles;

// Two names as Windows compares them in a folder: case set aside.
bool sameNameIgnoringCase(const std::string& one, const std::string& other) {
    const std::wstring a = wideOf(one);
    const std::wstring b = wideOf(other);
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool identityOfHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The file a name leads to, opened for nothing but its facts (a folder too), links followed.
HANDLE openForFacts(const std::string& name) {
    return ::CreateFileW(wideOf(name).c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The run's lock: one byte far beyond any lock line, so that the line itself stays readable.
constexpr DWORD lockOffsetHigh = 0x7FFFFFFF;

bool lockRun(HANDLE handle) {
    OVERLAPPED at{};
    at.OffsetHigh = lockOffsetHigh;
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

constexpr std::size_t longestLockLine = 256;

} // namespace

bool listFolder(std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(L"*", &found);
    if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return true;
}

std::vector<std::string> namesMatching(std::string_view name) {
    std::vector<std::string> matches;
    std::vector<std::string> names;
    if (listFolder(names)) {
        for (const std::string& candidate : names)
            if (sameNameIgnoringCase(candidate, std::string(name))) matches.push_back(candidate);
        return matches;
    }
    // Without a listing, the name as given stands for every spelling: Windows finds it whatever its case.
    if (factsOf(std::string(name)).exists) matches.emplace_back(name);
    return matches;
}

NameFacts factsOf(const std::string& name) {
    NameFacts facts;
    const DWORD attributes = ::GetFileAttributesW(wideOf(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
    facts.exists = true;
    facts.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    HANDLE end = openForFacts(name);
    if (end == INVALID_HANDLE_VALUE) {
        facts.leadsNowhere = facts.isLink;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    facts.leadsToFile = ::GetFileInformationByHandle(end, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        ::GetFileType(end) == FILE_TYPE_DISK;
    ::CloseHandle(end);
    return facts;
}

bool identityOf(const std::string& name, FileIdentity& identity) {
    HANDLE end = openForFacts(name);
    if (end == INVALID_HANDLE_VALUE) return false;
    const bool known = identityOfHandle(end, identity);
    ::CloseHandle(end);
    return known;
}

bool identityOfOpen(int fd, FileIdentity& identity) {
    HANDLE handle = handleOf(fd);
    return handle != INVALID_HANDLE_VALUE && identityOfHandle(handle, identity);
}

bool isSameFile(const std::string& one, const std::string& other) {
    FileIdentity first;
    FileIdentity second;
    return identityOf(one, first) && identityOf(other, second) && first == second;
}

namespace {

// Whether another program holds the file open without letting it be deleted: the sharing violation
// behind a replacing rename's "access denied".
bool heldByAnother(const std::string& name) {
    HANDLE file = ::CreateFileW(wideOf(name).c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

} // namespace

int renameReplacing(const std::string& from, const std::string& to) {
    if (::MoveFileExW(wideOf(from).c_str(), wideOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_ACCESS_DENIED && heldByAnother(to)) return EBUSY;
    return errorNumberOf(failure);
}

int renameKeeping(const std::string& from, const std::string& to) {
    const bool moved = ::MoveFileExW(wideOf(from).c_str(), wideOf(to).c_str(), MOVEFILE_WRITE_THROUGH);
    return moved ? 0 : lastErrorNumber();
}

int removeName(const std::string& name) {
    if (factsOf(name).isFolder) return EISDIR;
    return ::DeleteFileW(wideOf(name).c_str()) ? 0 : lastErrorNumber();
}

bool folderTakesNewFiles() {
    // Windows' rights say it only when tried: a file of a name no one uses, gone when closed.
    // Formatted by the C library: Windows' own formatter would make the program load USER32 for it.
    char probe[64];
    std::snprintf(probe, sizeof probe, ".vorlanx-probe-%lu-%lu", static_cast<unsigned long>(::GetCurrentProcessId()),
                  static_cast<unsigned long>(::GetTickCount()));
    HANDLE made = ::CreateFileW(wideOf(probe).c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(made);
    return true;
}

int createExclusive(const std::string& name, int& error) {
    HANDLE made = ::CreateFileW(wideOf(name).c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        error = lastErrorNumber();
        return -1;
    }
    const int fd = descriptorOf(made, _O_WRONLY | _O_BINARY);
    if (fd < 0) error = EMFILE;
    return fd;
}

// Windows has no file without a name: the callers make a temporary name and rename it instead.
int createUnnamed() { return -1; }

int nameUnnamed(int, const std::string&) { return EINVAL; }

// NTFS keeps its names in its journal, and every rename here is written through.
void syncFolder() {}

LockTaken takeRunLock(const std::string& name, RunLock& lock, int& error) {
    error = 0;
    const NameFacts facts = factsOf(name);
    if (facts.exists && (facts.isFolder || facts.isLink || !facts.leadsToFile)) return LockTaken::notAFile;
    HANDLE file = ::CreateFileW(wideOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        error = errorNumberOf(failure);
        if (!facts.exists && (failure == ERROR_ACCESS_DENIED || failure == ERROR_WRITE_PROTECT)) return LockTaken::folderShut;
        return LockTaken::failed;
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (!lockRun(file)) {
        const DWORD failure = ::GetLastError();
        ::CloseHandle(file);
        if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return LockTaken::heldByAnother;
        error = errorNumberOf(failure);
        return LockTaken::failed;
    }
    char line[longestLockLine];
    DWORD got = 0;
    if (!::ReadFile(file, line, sizeof line, &got, nullptr)) got = 0;
    const int fd = descriptorOf(file, _O_RDWR | _O_BINARY);
    if (fd < 0) {
        error = EMFILE;
        return LockTaken::failed;
    }
    lock.fd = fd;
    lock.name = name;
    lock.process = static_cast<int>(::GetCurrentProcessId());
    lock.existed = existed;
    lock.line.assign(line, got);
    return LockTaken::taken;
}

bool rewriteRunLock(const RunLock& lock, std::string_view line) {
    if (lock.fd < 0) return false;
    HANDLE file = handleOf(lock.fd);
    OVERLAPPED start{};
    DWORD done = 0;
    if (!::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, &start) || done != line.size()) return false;
    LARGE_INTEGER size{};
    // A line longer than the one before leaves nothing of that one behind it.
    if (::GetFileSizeEx(file, &size) && size.QuadPart > static_cast<LONGLONG>(line.size())) {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(line.size());
        return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    }
    return true;
}

void releaseRunLock(RunLock& lock, bool keepFile) {
    if (lock.fd < 0) return;
    // Removed while it is held, so that no other run takes the lock of a file about to go; only the
    // file this run holds, never one put under the name since.
    FileIdentity held;
    FileIdentity named;
    if (!keepFile && identityOfOpen(lock.fd, held) && identityOf(lock.name, named) && held == named)
        ::DeleteFileW(wideOf(lock.name).c_str());
    ::_close(lock.fd);
    lock.fd = -1;
}

void removeNameAtOnce(const char* name) {
    // No allocation on the way out: the name converted on the stack.
    wchar_t wide[MAX_PATH];
    if (::MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, MAX_PATH) > 0) ::DeleteFileW(wide);
}

} // namespace platform
