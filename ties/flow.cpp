#include "ties/flow.h"

#include <string>

#include "platform/terminal.h"
#include "ties/console.h"
#include "ties/files.h"
#include "ties/resolve.h"
#include "ties/results.h"
#include "ties/rules.h"

namespace ties {
namespace {

constexpr std::string_view bannerLine = "Tie breaker for ranked result lists, version 2.0";

TextReader rulesReader;
TextWriter rulesWriter;
TextReader resultReader;
TextWriter finishedWriter;
EntryTable entryTable;

void writeBanners() {
    putText("\n\n\n\n");
    putText(bannerLine);
    putText("\n\n\n");
    putLine("TIES - resolution of ties in result list\n\n");
}

void getCriteria() {
    if (openForReading(rulesReader, rulesFileName)) {
        readRules(rulesReader);
        return;
    }
    putText("Can't find the file RULES.TIE\n\nplease choose:\n\n d: Define rules now\n q: Quit\n\n");
    for (;;) {
        int answer = smallLetter(readKeyEcho());
        if (answer == 'q') endRun(normalStatus);
        if (answer == 'd') break;
    }
    defineRules(rulesWriter);
}

void openResultFiles() {
    bool resultOpened = openForReading(resultReader, resultFileName);
    deleteFile(finishedFileName);
    deleteFile(oldFileName);
    if (!resultOpened) failRun("\n***Error: Can't find RESULT.TXT!\n");
    if (!createForWriting(finishedWriter, finishedFileName, newFinishedFileName))
        failRun("\n***Error: Can't create RESULT.FIN\n");
}

void processBlocks() {
    bool fileEnded;
    do {
        fileEnded = readBlock(resultReader, entryTable);
        // Every block finished so far must be on disk before the operator is asked anything.
        if (blockHasTie(entryTable) && !flushWriter(finishedWriter)) failRun(writeFailureMessage);
        resolveTies(entryTable);
        writeBlock(finishedWriter, entryTable);
        if (!flushIfFull(finishedWriter)) failRun(writeFailureMessage);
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
    startConsole();
    writeBanners();
    getCriteria();
    listCriteria();
    closeReader(rulesReader);
    if (!closeWriter(rulesWriter)) failRun(writeFailureMessage);
    openResultFiles();
    processBlocks();
    // The list is complete on disk before the operator is told so.
    if (!closeWriter(finishedWriter)) failRun(writeFailureMessage);
    closeReader(resultReader);
    putText("\n\nFinished.  New file is RESULT.FIN\n\n");
    endRun(normalStatus);
}

void endRun(int status) {
    closeReader(rulesReader);
    closeReader(resultReader);
    bool rulesClosed = closeWriter(rulesWriter);
    bool finishedClosed = closeWriter(finishedWriter);
    if (status != errorStatus && !(rulesClosed && finishedClosed)) {
        putText(writeFailureMessage);
        status = errorStatus;
    }
    platform::endProgram(status);
}

void failRun(std::string_view message) {
    putText(message);
    endRun(errorStatus);
}

} // namespace ties
