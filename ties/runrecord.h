// The run's record, TIES.RUN: the lock that keeps a second run out of the folder, and the line that
// tells the next run whether this one finished its RESULT.FIN.
//
// The file holds one line: what it is, the process and the step reached. It is there while a run
// is, and stays after a run that was writing RESULT.FIN and did not finish (a cut run): the next run
// then knows that RESULT.FIN is cut and moves it to RESULT.CUT, never over RESULT.OLD, which is
// always the last list a run finished. The system lets the lock go however a run ends, so a killed
// run's record never blocks the next one.
#pragma once
#include <string>
#include <string_view>

namespace ties {

constexpr std::string_view recordFileName = "TIES.RUN";

// Takes the folder for this run before anything in it changes: the message to end the run with when
// another run holds it (or the record cannot be had), else "". A folder that takes no new file runs
// without the lock: no run can change it.
std::string takeFolder();

// Whether RESULT.FIN, if there, is the cut list of a run that did not finish.
bool finishedListIsCut();

// RESULT.FIN is about to be made anew: until the run finishes it is a cut list. False when the
// record could not say so.
bool noteWritingFinishedList();

// The run has finished its RESULT.FIN, or could not make it: no cut list is left, and the record
// goes at the end.
void noteNoCutList();

// Ends the record as the run ends: removed, unless it says that RESULT.FIN is cut.
void endRecord();

// Async-signal-safe: the same on the way out of a signal.
void endRecordAtOnce();

} // namespace ties
