#include "ties/runend.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/terminal.h"
#include "ties/console.h"

namespace ties {

RunFiles runFiles;

namespace {

constexpr char rulesPattern[] = "RULES.TIE.XXXXXX";
constexpr std::string_view rulesPatternStart = "RULES.TIE.";

bool isLetterOrDigit(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9');
}

// A name mkstemp made from rulesPattern: the start as it stands, then six letters or digits.
bool isRulesFileName(std::string_view name) {
    if (name.size() != sizeof rulesPattern - 1 || !name.starts_with(rulesPatternStart)) return false;
    std::string_view suffix = name.substr(rulesPatternStart.size());
    return std::all_of(suffix.begin(), suffix.end(), isLetterOrDigit);
}

// The name of the rules file being made, or empty. It is built before the file exists, in memory
// that a signal handler may read, so that the handler only has to unlink it.
char halfMadeRules[sizeof rulesPattern] = "";

// Async-signal-safe: runs on every way out, a signal's included.
void removeHalfMade() {
    if (halfMadeRules[0] != '\0') ::unlink(halfMadeRules);
}

// Async-signal-safe: what a signal or a lost terminal, which end the run without endRun, must not
// leave half-made. A signal can come while a huge block is being written out.
void cleanUpAtOnce() {
    removeHalfMade();
    cutToWhole(runFiles.finished);
}

void forgetHalfMade() { halfMadeRules[0] = '\0'; }

void discardRulesFile() {
    abandonWriter(runFiles.newRules);
    removeHalfMade();
    forgetHalfMade();
}

// So that the new name survives a crash of the machine as well as the file's bytes do.
void syncFolder() {
    int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

bool isFolder(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

void startRunEnd() { platform::setEndCleanup(cleanUpAtOnce); }

void removeLeftoverRulesFiles() {
    std::vector<std::string> leftovers;
    DIR* folder = ::opendir(".");
    if (folder == nullptr) return;
    while (const dirent* item = ::readdir(folder))
        if (isRulesFileName(item->d_name)) leftovers.emplace_back(item->d_name);
    ::closedir(folder);
    for (const std::string& name : leftovers) {
        struct stat status {};
        if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(name.c_str());
    }
}

bool canStartRulesFile() {
    return !isFolder(existingSpelling(rulesFileName, newRulesFileName)) &&
           ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool startRulesFile() {
    if (isFolder(existingSpelling(rulesFileName, newRulesFileName))) return false;
    // The name is made in place, so that a signal at any moment finds the file's name there.
    std::memcpy(halfMadeRules, rulesPattern, sizeof rulesPattern);
    if (createTemporary(runFiles.newRules, halfMadeRules)) return true;
    forgetHalfMade();
    return false;
}

bool finishRulesFile() {
    bool whole = syncWriter(runFiles.newRules);
    whole = closeWriter(runFiles.newRules) && whole;
    std::string target = existingSpelling(rulesFileName, newRulesFileName);
    if (!whole || ::rename(halfMadeRules, target.c_str()) != 0) {
        discardRulesFile();
        return false;
    }
    forgetHalfMade();
    syncFolder();
    return true;
}

std::string listFailureMessage() {
    const TextReader& list = runFiles.result;
    if (list.changed) return std::string(listChangedMessage);
    if (list.readError != 0) return "\n\n***Error: Can't read RESULT.TXT: " + errorText(list.readError) + "\n\n";
    return std::string(writeFailureMessage);
}

void endRun(int status) {
    discardRulesFile();
    closeReader(runFiles.rules);
    closeReader(runFiles.result);
    // A block the disk took only part of goes again: the finished list ends with a whole block.
    bool flushed = flushWriter(runFiles.finished);
    cutToWhole(runFiles.finished);
    if (!(closeWriter(runFiles.finished) && flushed) && status != platform::exitFailure) {
        putText(listFailureMessage());
        status = platform::exitFailure;
    }
    platform::endProgram(status);
}

void failRun(std::string_view message) {
    putText(message);
    endRun(platform::exitFailure);
}

} // namespace ties
