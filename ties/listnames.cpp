#include "ties/listnames.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ties/files.h"

namespace ties {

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

std::string existingSpelling(std::string_view name, std::string_view newName) {
    std::vector<std::string> found = namesMatching(name);
    return found.empty() ? std::string(newName) : found.front();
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
