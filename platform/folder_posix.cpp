#include "platform/folder.h"
#include "platform/folder_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace platform {

bool listFolder(std::vector<std::string>& names) {
    names.clear();
    DIR* folder = ::opendir(".");
    if (folder == nullptr) return false;
    while (const dirent* item = ::readdir(folder)) {
        std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return true;
}

namespace {

std::string inCase(std::string_view name, bool capitals) {
    std::string spelled(name);
    for (char& character : spelled) {
        if (capitals && character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
        if (!capitals && character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return spelled;
}

bool isThere(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

} // namespace

std::vector<std::string> namesMatching(std::string_view name) {
    std::vector<std::string> found;
    std::vector<std::string> names;
    if (listFolder(names)) {
        std::string wanted(name);
        for (std::string& present : names)
            if (::strcasecmp(present.c_str(), wanted.c_str()) == 0) found.push_back(std::move(present));
        return found;
    }
    // Unlisted, a folder still answers for a name asked for by its spelling.
    for (const std::string& spelled : {std::string(name), inCase(name, false), inCase(name, true)})
        if (std::find(found.begin(), found.end(), spelled) == found.end() && isThere(spelled)) found.push_back(spelled);
    std::sort(found.begin(), found.end());
    return found;
}

NameFacts factsOf(const std::string& name) {
    NameFacts facts;
    struct stat own {};
    if (::lstat(name.c_str(), &own) != 0) return facts;
    facts.exists = true;
    facts.isFolder = S_ISDIR(own.st_mode);
    facts.isLink = S_ISLNK(own.st_mode);
    struct stat reached {};
    if (::stat(name.c_str(), &reached) == 0) facts.leadsToFile = S_ISREG(reached.st_mode);
    else facts.leadsNowhere = facts.isLink && (errno == ENOENT || errno == ENOTDIR);
    return facts;
}

bool isSameFile(const std::string& one, const std::string& other) {
    FileState first;
    FileState second;
    return stateOfName(one, first) && stateOfName(other, second) && isSameFile(first, second);
}

int renameReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int renameKeeping(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name fails where one stands, then the first goes.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

int removeName(const std::string& name) {
    return ::unlink(name.c_str()) == 0 ? 0 : errno;
}

bool folderTakesNewFiles() {
    return ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

int createExclusive(const std::string& name, int& error) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}

namespace {

// Where the system shows an open file as a name that a second name can be made from.
std::string openFilePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool unnamedRefused = false;

} // namespace

void refuseUnnamedFilesForTest(bool refuse) { unnamedRefused = refuse; }

int createUnnamed() {
    if (unnamedRefused) return -1;
#ifdef O_TMPFILE
    int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Without /proc the file could never be named: better a named file from the start.
    struct stat status {};
    if (::stat(openFilePath(fd).c_str(), &status) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    return -1;
#endif
}

int nameUnnamed(int fd, const std::string& name) {
    return ::linkat(AT_FDCWD, openFilePath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void syncFolder() {
    int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

namespace {

constexpr std::size_t longestLockLine = 256;

// The name itself, not a link put under it since, is the open file.
bool stillNamed(int fd, const std::string& name) {
    FileState opened;
    FileState named;
    return stateOf(fd, opened) && !factsOf(name).isLink && stateOfName(name, named) && isSameFile(opened, named);
}

} // namespace

LockTaken takeRunLock(const std::string& name, RunLock& lock, int& error) {
    error = 0;
    // A run that ends removes the file while it still holds it: a run that opened the file just
    // before then gets a lock on a file without the name, and tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool existed = true;
        int fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) {
            existed = false;
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
                error = errno;
                return LockTaken::folderShut;
            }
        }
        // A link is never followed: the lock is the file of that name, in this folder.
        if (fd < 0 && (errno == ELOOP || errno == EISDIR)) return LockTaken::notAFile;
        if (fd < 0) {
            error = errno;
            return LockTaken::failed;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return LockTaken::notAFile;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int lockError = errno;
            ::close(fd);
            if (lockError == EWOULDBLOCK) return LockTaken::heldByAnother;
            error = lockError;
            return LockTaken::failed;
        }
        if (!stillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        char line[longestLockLine];
        int readError = 0;
        const long long got = readAt(fd, line, sizeof line, 0, readError);
        lock.fd = fd;
        lock.name = name;
        lock.process = static_cast<int>(::getpid());
        lock.existed = existed;
        lock.line.assign(line, got > 0 ? static_cast<std::size_t>(got) : 0);
        return LockTaken::taken;
    }
    error = EAGAIN;
    return LockTaken::failed;
}

bool rewriteRunLock(const RunLock& lock, std::string_view line) {
    if (lock.fd < 0) return false;
    ssize_t done = ::pwrite(lock.fd, line.data(), line.size(), 0);
    if (done != static_cast<ssize_t>(line.size())) return false;
    struct stat status {};
    // A line longer than the one before leaves nothing of that one behind it.
    if (::fstat(lock.fd, &status) == 0 && status.st_size > static_cast<off_t>(line.size()))
        return ::ftruncate(lock.fd, static_cast<off_t>(line.size())) == 0;
    return true;
}

void releaseRunLock(RunLock& lock, bool keepFile) {
    if (lock.fd < 0) return;
    // Removed while it is held, so that no other run takes the lock of a file about to go; only the
    // file this run holds, never one put under the name since.
    if (!keepFile && stillNamed(lock.fd, lock.name)) ::unlink(lock.name.c_str());
    ::close(lock.fd);
    lock.fd = -1;
}

void removeNameAtOnce(const char* name) { ::unlink(name); }

} // namespace platform
