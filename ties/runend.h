// The end of a run: the files it holds open, the rules file still being made, and the one way out
// that every end takes, with the exit status it leaves.
//
// Whatever ends the run (the normal end, an error, a quit answer, Ctrl-C, a signal, a lost terminal),
// what is half-made goes and what is finished stays: a rules file not yet in its place is removed, the
// finished list keeps every block written to it whole (a block a failed write or a signal cut is
// taken back), and the terminal is restored.
#pragma once
#include <string>
#include <string_view>

#include "ties/files.h"

namespace ties {

constexpr std::string_view writeFailureMessage = "\n\n***Error: Unable to write to this disk!\n\n";
constexpr std::string_view listChangedMessage = "\n\n***Error: RESULT.TXT changed while it was read!\n\n";

// Every file of the run, so that each end can close what is open.
struct RunFiles {
    TextReader rules;    // while the criteria are read
    TextWriter newRules; // while new criteria are saved: a temporary file beside RULES.TIE
    TextReader result;
    TextWriter finished;
};

extern RunFiles runFiles;

// Has the run's own clean-up done on every way out, signals included.
void startRunEnd();

// Removes the rules file an earlier run was making when it was killed, where the system could not
// make it without a name: the regular file TIES.NEW, and nothing else. Only while the run holds the
// folder, so that it is never another run's.
void removeLeftoverRulesFile();

// Whether the rules file could be made and put in RULES.TIE's place, looked at without making
// anything: the folder takes new files and no folder is named RULES.TIE.
bool canStartRulesFile();

// Opens the file new criteria are written to: without a name where the system can make one, else
// under TIES.NEW. False when it
// cannot be made, or when RULES.TIE could not be replaced (a folder of that name).
bool startRulesFile();

// Gives the written rules file the name RULES.TIE once all of it is on disk, never over a readable
// file (a link that leads nowhere is replaced). False when a write, the sync or the naming failed;
// RULES.TIE is then as it was before.
bool finishRulesFile();

// Removes a rules file not yet in its place, closes every file that is open, so what was written
// stays, cuts the finished list back to its last whole block should a failed write have cut one, and ends the
// program. The status is one of platform/exitstatus.h's: exitNormal for the normal end and the
// operator's quit answers, exitFailure for every end with an "***Error" message, exitInterrupted for
// Ctrl-C. A finished list that fails to flush or close turns any other end into the write failure.
[[noreturn]] void endRun(int status);

// Why the list could not be carried over to the finished list: RESULT.TXT changed or could not be
// read (by the reader, or by the finished list's copy from it), else the disk would not take it.
std::string listFailureMessage();

// Shows the error message and ends the run with exitFailure.
[[noreturn]] void failRun(std::string_view message);

} // namespace ties
