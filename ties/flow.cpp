#include "ties/flow.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/exitstatus.h"
#include "ties/console.h"
#include "ties/files.h"
#include "ties/keyboard.h"
#include "ties/ranking.h"
#include "ties/resolve.h"
#include "ties/results.h"
#include "ties/rules.h"
#include "ties/runend.h"
#include "ties/runrecord.h"

namespace ties {
namespace {

constexpr std::string_view bannerLine = "Tie breaker for ranked result lists, version 2.0";

EntryTable entryTable;

void writeBanners() {
    putText("\n\n\n\n");
    putText(bannerLine);
    putText("\n\n\n");
    putLine("TIES - resolution of ties in result list\n\n");
}

// A file that is there but cannot be read is not missing: saying so keeps the operator from
// making it anew over the one that stands there.
[[noreturn]] void failUnreadable(std::string_view shownName, const std::string& refusal) {
    failRun("\n***Error: Can't read " + std::string(shownName) + ": " + refusal + "\n");
}

// The folder is this run's, and each name the run replaces stands for one file, before anything
// changes: of two spellings, the one a rename would replace could be the one the operator keeps.
void takeTheFolder() {
    std::string refusal = takeFolder();
    if (!refusal.empty()) failRun(refusal);
    for (std::string_view name : {finishedFileName, oldFileName, cutFileName}) {
        std::vector<std::string> spellings = namesMatching(name);
        if (spellings.size() > 1)
            failRun("\n***Error: " + spellings[0] + " and " + spellings[1] + " are both here: keep one\n");
    }
    removeLeftoverRulesFile();
}

void getCriteria() {
    // Looked for first, so that rules are not defined in the belief that a list is there.
    bool noList = isMissing(resultFileName);
    std::string refusal;
    if (openForReading(runFiles.rules, rulesFileName, refusal)) {
        readRules(runFiles.rules);
        return;
    }
    if (!refusal.empty()) failUnreadable("RULES.TIE", refusal);
    if (noList) putText("There is no RESULT.TXT in this folder:\nrules defined now are kept for a later run.\n\n");
    putText("Can't find the file RULES.TIE\n\nplease choose:\n\n d: Define rules now\n q: Quit\n\n");
    for (;;) {
        int answer = smallLetter(readKeyEcho());
        if (answer == 'q') endRun(platform::exitNormal);
        if (answer == 'd') break;
    }
    defineRules();
}

void openResultFiles() {
    std::string refusal;
    // A run that has no list to work on changes nothing.
    if (!openForReading(runFiles.result, resultFileName, refusal)) {
        if (!refusal.empty()) failUnreadable("RESULT.TXT", refusal);
        failRun("\n***Error: Can't find RESULT.TXT!\n");
    }
    // Moving or replacing the earlier finished files must never take the list with them.
    if (isSameFile(runFiles.result, finishedFileName))
        failRun("\n***Error: RESULT.TXT and RESULT.FIN are the same file!\n");
    if (isSameFile(runFiles.result, oldFileName))
        failRun("\n***Error: RESULT.TXT and RESULT.OLD are the same file!\n");
    std::string why;
    if (finishedListIsCut()) {
        // A run that did not finish left it: RESULT.OLD stays the last list a run finished.
        bool cutListThere = leadsToFile(finishedFileName);
        if (!keepUnderName(finishedFileName, cutFileName, newCutFileName, why))
            failRun("\n***Error: Can't rename RESULT.FIN to RESULT.CUT: " + why + "\n");
        if (cutListThere) putText("\nRESULT.FIN of a run that did not finish is now RESULT.CUT\n");
    } else if (!keepUnderName(finishedFileName, oldFileName, newOldFileName, why)) {
        // The earlier finished list is the operator's work: it stays, as RESULT.OLD, until the next run.
        failRun("\n***Error: Can't rename RESULT.FIN to RESULT.OLD: " + why + "\n");
    }
    // Said before the file is made: from here until the run finishes, RESULT.FIN is a cut list.
    if (!noteWritingFinishedList()) failRun(writeFailureMessage);
    if (!createForWriting(runFiles.finished, finishedFileName, newFinishedFileName)) {
        noteNoCutList();
        failRun("\n***Error: Can't create RESULT.FIN\n");
    }
}

void processBlocks() {
    // A long block without a tie goes out while it is still being read.
    runFiles.result.copyAhead = &runFiles.finished;
    bool fileEnded;
    do {
        fileEnded = readBlock(runFiles.result, entryTable);
        // A list that is not as it was opened is not finished: only the blocks before stay.
        if (readFailed(runFiles.result)) failRun(listFailureMessage());
        // Every block finished so far must be on disk before the operator is asked anything.
        if (blockHasTie(entryTable) && !flushWriter(runFiles.finished)) failRun(listFailureMessage());
        resolveTies(entryTable);
        writeBlock(runFiles.finished, entryTable);
        markWhole(runFiles.finished);
        if (!flushIfFull(runFiles.finished)) failRun(listFailureMessage());
    } while (!fileEnded);
}

} // namespace

void listCriteria() {
    for (int n = 1; n <= criterionCount; ++n) {
        putText("Criterion # " + std::to_string(n) + ": (");
        putGlyphs(std::string_view(&criteria[n].direction, 1));
        putText(") ");
        putGlyphs(criteria[n].text);
        putText("\n");
    }
}

void runTies() {
    startRunEnd();
    if (!startConsole()) endRun(platform::exitFailure);
    writeBanners();
    takeTheFolder();
    getCriteria();
    listCriteria();
    closeReader(runFiles.rules);
    openResultFiles();
    processBlocks();
    // The list is complete on disk before the operator is told so, and it is the list that was read.
    if (!listUnchanged(runFiles.result)) failRun(listFailureMessage());
    if (!flushWriter(runFiles.finished) || !closeWriter(runFiles.finished)) failRun(listFailureMessage());
    noteNoCutList();
    closeReader(runFiles.result);
    putText("\n\nFinished.  New file is RESULT.FIN\n\n");
    endRun(platform::exitNormal);
}

} // namespace ties
