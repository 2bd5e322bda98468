// The current folder's names: listing them, finding one whatever its case, what stands under a name,
// renaming, removing and making files there, a file that gets its name only once it is whole, and
// the lock that keeps a second run out of the folder.
//
// Every call works on names in the current folder. Calls that can fail give the system's error
// number (0 when they did not fail), so that the caller words the reason.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"

namespace platform {

// The names in the folder, "." and ".." left out, sorted. False when the folder cannot be listed
// (a folder that may be written and entered but not read).
bool listFolder(std::vector<std::string>& names);

// The folder's spellings of `name` whatever their case, sorted. When the folder cannot be listed,
// the spellings that can be looked up without it: `name` as given, all in small and all in capital
// letters, those of them that are there.
std::vector<std::string> namesMatching(std::string_view name);

// What stands under a name, the name itself looked at (a link is a link), and where it leads.
struct NameFacts {
    bool exists = false;      // anything at all, a link that leads nowhere included
    bool isFolder = false;    // the name itself is a folder
    bool isLink = false;
    bool leadsToFile = false; // followed through links, a regular file
    bool leadsNowhere = false; // a link whose end is missing
};
NameFacts factsOf(const std::string& name);

// Whether both names lead to one file (a second name, or a link to the other): their identities
// (platform/fileio.h) compared.
bool isSameFile(const std::string& one, const std::string& other);

// Renames `from` to `to`, replacing what stands there.
int renameReplacing(const std::string& from, const std::string& to);

// Renames `from` to `to` only when nothing stands there (EEXIST otherwise).
int renameKeeping(const std::string& from, const std::string& to);

// Removes the name; a folder is never removed.
int removeName(const std::string& name);

// Whether the folder takes new names from this process.
bool folderTakesNewFiles();

// A new file under that name, open for writing, only if the name is free; the permissions any new
// file gets. -1 with `error` set when it cannot be made.
int createExclusive(const std::string& name, int& error);

// A new file without a name in the folder, open for writing, where the system can make one and give
// it a name later; -1 elsewhere. Nothing of it stays should the program end before it is named.
int createUnnamed();

// Gives the file made by createUnnamed the name `name`, only if nothing stands there (EEXIST).
int nameUnnamed(int fd, const std::string& name);

// Has the folder's names reach the disk, so that a new name survives a crash like the file's bytes.
void syncFolder();

// The run's lock: a small file of one line, whose name is held, exclusively, by one process at a
// time. The system lets it go when the process ends in whatever way, so a killed run leaves no lock.
enum class LockTaken { taken, heldByAnother, folderShut, notAFile, failed };

struct RunLock {
    int fd = -1;
    std::string name;
    int process = 0;      // this process, which holds it
    bool existed = false; // the file was there before: its line is an earlier run's
    std::string line;     // what the file held when it was taken
};

// Takes the lock under `name`, made when missing. folderShut when the folder takes no new file of
// that name (a folder that may not be written), notAFile when the name is a folder, a link or a
// device, failed when the file cannot be had (`error` says why).
LockTaken takeRunLock(const std::string& name, RunLock& lock, int& error);

// Replaces the lock file's line in one write. Lines of one length need nothing more, so that a kill
// at any moment finds the old line or the new one whole.
bool rewriteRunLock(const RunLock& lock, std::string_view line);

// Removes the lock file, then lets the lock go; with `keepFile`, only lets it go.
void releaseRunLock(RunLock& lock, bool keepFile);

// Async-signal-safe: removes the name on the way out of a signal (the lock file, a half-made file).
void removeNameAtOnce(const char* name);

} // namespace platform
