#include "ties/runend.h"

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/exitstatus.h"
#include "platform/folder.h"
#include "platform/terminal.h"
#include "ties/console.h"
#include "ties/runrecord.h"

namespace ties {

RunFiles runFiles;

namespace {

// The rules being saved get no name until they are whole: a file without a name, where the system
// makes one, and nothing of it can be left behind. Elsewhere they are written under this name of
// the tool's own, and a run killed outright leaves it for the next run to remove.
char namedRulesFile[] = "TIES.NEW";

// Whether namedRulesFile is the rules file being made now: a signal handler reads it, and only has
// to unlink the name.
volatile std::sig_atomic_t rulesFileNamed = 0;

// Async-signal-safe: runs on every way out, a signal's included.
void removeHalfMade() {
    if (rulesFileNamed != 0) platform::removeNameAtOnce(namedRulesFile);
}

// Async-signal-safe: what a signal or a lost terminal, which end the run without endRun, must not
// leave half-made. A signal can come while a huge block is being written out.
void cleanUpAtOnce() {
    removeHalfMade();
    cutToWhole(runFiles.finished);
    endRecordAtOnce();
}

void forgetHalfMade() { rulesFileNamed = 0; }

void discardRulesFile() {
    abandonWriter(runFiles.newRules);
    removeHalfMade();
    forgetHalfMade();
}

bool isFolder(const std::string& name) { return platform::factsOf(name).isFolder; }

// Gives the whole rules file the name RULES.TIE, never over a file that is there: only a link that
// leads nowhere stands in its way, and is replaced.
bool nameRulesFile() {
    std::string target = existingSpelling(rulesFileName, newRulesFileName);
    auto name = [&] {
        return rulesFileNamed != 0 ? platform::renameKeeping(namedRulesFile, target)
                                   : platform::nameUnnamed(runFiles.newRules.fd, target);
    };
    int error = name();
    if (error == EEXIST && platform::factsOf(target).leadsNowhere && platform::removeName(target) == 0) error = name();
    return error == 0;
}

} // namespace

void startRunEnd() { platform::setEndCleanup(cleanUpAtOnce); }

void removeLeftoverRulesFile() {
    if (platform::factsOf(namedRulesFile).leadsToFile && !platform::factsOf(namedRulesFile).isLink)
        platform::removeName(namedRulesFile);
}

bool canStartRulesFile() {
    return !isFolder(existingSpelling(rulesFileName, newRulesFileName)) && platform::folderTakesNewFiles();
}

bool startRulesFile() {
    if (isFolder(existingSpelling(rulesFileName, newRulesFileName))) return false;
    int fd = platform::createUnnamed();
    if (fd < 0) {
        // Marked before the file is made, so that a signal at any moment finds its name to remove.
        rulesFileNamed = 1;
        int error = 0;
        fd = platform::createExclusive(namedRulesFile, error);
        if (fd < 0) {
            forgetHalfMade();
            return false;
        }
    }
    startWriter(runFiles.newRules, fd);
    return true;
}

bool finishRulesFile() {
    bool named = syncWriter(runFiles.newRules) && nameRulesFile();
    named = closeWriter(runFiles.newRules) && named;
    if (!named) {
        discardRulesFile();
        return false;
    }
    forgetHalfMade();
    platform::syncFolder();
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
    endRecord();
    platform::endProgram(status);
}

void failRun(std::string_view message) {
    putText(message);
    endRun(platform::exitFailure);
}

} // namespace ties
