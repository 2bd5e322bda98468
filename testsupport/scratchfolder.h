// Test support: a folder of its own for a test, removed with all it holds, and whole files read and written.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The whole file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Replaces the file with these bytes; false when it could not be made or not all of it was written.
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// $TMPDIR when it names a folder, otherwise /tmp.
std::filesystem::path temporaryRoot();

// A new, empty folder named after `label` under `under` (the temporary root when empty), removed with
// everything in it when the object goes. path is empty when no folder could be made.
struct ScratchFolder {
    std::filesystem::path path;

    explicit ScratchFolder(std::string_view label = "test", const std::filesystem::path& under = {});
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file in the folder.
    std::string at(std::string_view name) const;
    std::string read(std::string_view name) const;
    bool write(std::string_view name, std::string_view bytes) const;
    // True for anything of that name, a link that leads nowhere included.
    bool exists(std::string_view name) const;
    // The folder's names, sorted.
    std::vector<std::string> names() const;
    // Every name with what it holds: the bytes of a file, "<dir>" for a folder, "-> target" for a
    // symbolic link and "<special>" for a pipe or a device, which are never opened (a pipe would wait
    // for a writer).
    std::map<std::string, std::string> contents() const;
};

// A small tmpfs of its own over a folder, so that a test can fill a disk up; only where this process
// may mount one. Detached lazily when the object goes, in case a program that failed its test still
// works in it.
struct SmallTmpfs {
    std::filesystem::path path;
    bool mounted = false;

    SmallTmpfs() = default;
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    // Mounts 64 KB over the folder; the empty string when it is mounted, otherwise why not, for a
    // test to skip with.
    std::string mountOver(const std::filesystem::path& folder);
};

} // namespace testsupport
