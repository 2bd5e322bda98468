#include "ties/runrecord.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/folder.h"
#include "ties/files.h"

namespace ties {
namespace {

platform::RunLock lock;

// Read by the signal path: whether the record must stay when the run ends now.
volatile std::sig_atomic_t keepRecord = 0;
char recordName[] = "TIES.RUN";

// Every step has a line of the same length, so that one write replaces a line whole.
constexpr std::string_view startedStep = "started";
constexpr std::string_view writingStep = "writing";
constexpr std::string_view linePrefix = "ties run record, process ";

std::string recordLine(std::string_view step) {
    char line[80];
    std::snprintf(line, sizeof line, "%.*s%10d, step: %-7.*s\r\n", static_cast<int>(linePrefix.size()),
                  linePrefix.data(), lock.process, static_cast<int>(step.size()), step.data());
    return line;
}

// An earlier run's line: only one that says it had not yet begun RESULT.FIN lets its RESULT.FIN
// count as finished. A line of nothing is a record that a run killed at once had no time to write.
bool lineSaysCut(const std::string& line) {
    if (line.empty()) return false;
    std::size_t step = line.find(", step: ");
    if (!line.starts_with(linePrefix) || step == std::string::npos) return true;
    return !std::string_view(line).substr(step + 8).starts_with(startedStep);
}

bool cutBefore = false;

} // namespace

std::string takeFolder() {
    int error = 0;
    switch (platform::takeRunLock(std::string(recordFileName), lock, error)) {
    case platform::LockTaken::taken:
        break;
    case platform::LockTaken::heldByAnother:
        return "\n***Error: Another ties is running in this folder!\n";
    case platform::LockTaken::folderShut:
        return "";
    case platform::LockTaken::notAFile:
        return "\n***Error: Can't use " + std::string(recordFileName) + ": Not a regular file\n";
    case platform::LockTaken::failed:
        return "\n***Error: Can't use " + std::string(recordFileName) + ": " + errorText(error) + "\n";
    }
    cutBefore = lock.existed && lineSaysCut(lock.line);
    keepRecord = cutBefore ? 1 : 0;
    // An earlier cut run's line stays as it is until its RESULT.FIN has been moved.
    if (!cutBefore) platform::rewriteRunLock(lock, recordLine(startedStep));
    return "";
}

bool finishedListIsCut() { return cutBefore; }

bool noteWritingFinishedList() {
    if (lock.fd < 0) return true;
    // Kept from before the write: a signal in the middle of it must not remove what it says.
    keepRecord = 1;
    if (platform::rewriteRunLock(lock, recordLine(writingStep))) return true;
    // No RESULT.FIN is made now, so there is no cut list for a record to tell of.
    keepRecord = 0;
    return false;
}

void noteNoCutList() { keepRecord = 0; }

void endRecord() { platform::releaseRunLock(lock, keepRecord != 0); }

void endRecordAtOnce() {
    if (lock.fd >= 0 && keepRecord == 0) platform::removeNameAtOnce(recordName);
}

} // namespace ties
