#include "ties/listnames.h"

#include "platform/folder.h"
#include "ties/files.h"

namespace ties {

std::vector<std::string> namesMatching(std::string_view name) { return platform::namesMatching(name); }

std::string existingSpelling(std::string_view name, std::string_view newName) {
    std::vector<std::string> found = namesMatching(name);
    return found.empty() ? std::string(newName) : found.front();
}

bool leadsToFile(std::string_view name) {
    std::vector<std::string> found = namesMatching(name);
    return !found.empty() && platform::factsOf(found.front()).leadsToFile;
}

void deleteFile(std::string_view name) {
    for (const std::string& found : namesMatching(name)) platform::removeName(found);
}

bool isMissing(std::string_view name) {
    for (const std::string& found : namesMatching(name))
        if (!platform::factsOf(found).leadsNowhere) return false;
    return true;
}

bool keepUnderName(std::string_view from, std::string_view to, std::string_view newTo, std::string& why) {
    why.clear();
    std::vector<std::string> found = namesMatching(from);
    if (found.empty()) return true;
    const std::string& kept = found.front();
    platform::NameFacts keptFacts = platform::factsOf(kept);
    if (!keptFacts.leadsToFile) {
        if (keptFacts.exists && !keptFacts.isFolder) platform::removeName(kept);
        return true;
    }
    std::string target = existingSpelling(to, newTo);
    platform::NameFacts targetFacts = platform::factsOf(target);
    // The same file under both names (a second name, or `from` a link to it): a rename would do
    // nothing, and the new file made under `from` would then cut it. The other name keeps it already.
    if (platform::isSameFile(kept, target) && !targetFacts.isLink) {
        int error = platform::removeName(kept);
        if (error != 0) why = errorText(error);
        return error == 0;
    }
    // The older file goes first: a rename over a file just written has the system write out the new
    // one's bytes before it lets the old go, which costs as much as the copy. A stop in between loses
    // no more than the rename would: the older file, and `from` is still there.
    if (targetFacts.exists && !targetFacts.isFolder) platform::removeName(target);
    int error = platform::renameReplacing(kept, target);
    if (error != 0) why = errorText(error);
    return error == 0;
}

} // namespace ties
