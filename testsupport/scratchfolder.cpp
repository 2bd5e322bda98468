// Scratch folders and whole files, through POSIX calls: a failed or short write must show as false,
// and the fuzz checks write one file per input.
#include "testsupport/scratchfolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/fileio.h"

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
    std::string bytes;
    // A folder opens read-only without error too; it is the first read that fails then, so it also
    // comes back as empty.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure: the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Appending by count rather than as a C string keeps zero bytes in the result.
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // 0666 less the umask, as any program's new file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // The result is kept rather than returned at once, so that the descriptor is closed after a
    // failed write as well.
    const bool whole = platform::writeAll(fd, bytes.data(), bytes.size()) == 0;
    // close stands first because && would skip it after a failed write; its own error counts too,
    // since some file systems report a lost write only there.
    return ::close(fd) == 0 && whole;
}

std::filesystem::path temporaryRoot() {
    std::error_code ignored;
    const char* chosen = std::getenv("TMPDIR");
    // An unset or empty TMPDIR, a missing path and a plain file all fall through to /tmp; the
    // error_code overload keeps a bad path from throwing.
    if (chosen != nullptr && *chosen != '\0' && std::filesystem::is_directory(chosen, ignored)) return chosen;
    return "/tmp";
}

ScratchFolder::ScratchFolder(std::string_view label, const std::filesystem::path& under) {
    // mkdtemp needs the name to end in six X and overwrites them in place, hence a writable string
    // and not a path.
    std::string pattern = ((under.empty() ? temporaryRoot() : under) / (std::string(label) + "_XXXXXX")).string();
    // By now pattern holds the real name. On failure path stays empty, which the destructor relies
    // on.
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A destructor must not throw, so errors are dropped. remove_all deletes a symbolic link
    // itself and leaves its target alone.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string ScratchFolder::at(std::string_view name) const { return (path / name).string(); }

std::string ScratchFolder::read(std::string_view name) const { return readFile(path / name); }

bool ScratchFolder::write(std::string_view name, std::string_view bytes) const { return writeFile(path / name, bytes); }

bool ScratchFolder::exists(std::string_view name) const {
    std::error_code ignored;
    // symlink_status looks at the link and not at its target; a status that cannot be read counts
    // as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(path / name, ignored));
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> found;
    std::error_code ignored;
    // A folder that cannot be opened gives an end iterator, hence an empty list. Subfolders are
    // listed but not entered.
    for (const auto& item : std::filesystem::directory_iterator(path, ignored))
        found.push_back(item.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::map<std::string, std::string> ScratchFolder::contents() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : names()) {
        const std::filesystem::path item = path / name;
        std::error_code ignored;
        const std::filesystem::file_status status = std::filesystem::symlink_status(item, ignored);
        // The status does not follow links, so a link to a folder is reported as a link. Only what
        // has passed all three checks is opened.
        if (std::filesystem::is_symlink(status))
            files[name] = "-> " + std::filesystem::read_symlink(item, ignored).string();
        else if (std::filesystem::is_directory(status))
            files[name] = "<dir>";
        else if (!std::filesystem::is_regular_file(status))
            files[name] = "<special>";
        else
            files[name] = read(name);
    }
    return files;
}

SmallTmpfs::~SmallTmpfs() {
    // A folder with something mounted on it cannot be removed, so declare this object after the
    // ScratchFolder it covers: it is then destroyed first.
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
}

std::string SmallTmpfs::mountOver(const std::filesystem::path& folder) {
    if (::geteuid() != 0) return "mounting a small tmpfs needs root";
    if (folder.empty()) return "no folder to mount it over";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    path = folder;
    // Set only after mount has succeeded, so the destructor never detaches a mount that this
    // object did not make.
    mounted = true;
    return "";
}

} // namespace testsupport
