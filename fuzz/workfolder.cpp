// The scratch folder of the file-reading checks: made once per process, emptied and removed at its end.
#include "fuzz/workfolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

namespace {

std::string folder;

void removeWorkFolder() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

} // namespace

void enterWorkFolder() {
    if (!folder.empty()) return;
    // /dev/shm keeps a file per input off the disk where it exists.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/fuzz_XXXXXX" : "/tmp/fuzz_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
    folder = pattern;
    std::atexit(removeWorkFolder);
}

bool writeWorkFile(std::string_view name, Bytes bytes) {
    enterWorkFolder();
    const std::string path(name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t done = ::write(fd, data, left);
        if (done <= 0) {
            ::close(fd);
            return false;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return ::close(fd) == 0;
}

std::string readWorkFile(std::string_view name) {
    std::string bytes;
    const std::string path(name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

} // namespace fuzz
