// The scripted backend: keys come from a script, and the screen at every key wait is recorded.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fileio.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/script.h"
#include "platform/terminal.h"

namespace {

// Runs a program body against a list of keys in a forked child and hands back what it showed,
// printed and kept. run forks; the child fills the state below and calls the body, whose platform
// calls take keys from the script and record into that state. When the body returns, ends the
// program or runs out of keys, report sends the record through a pipe, and the parent rebuilds it
// as a Transcript. The state lives in the child's own copy of memory, so runs do not affect each
// other. report and run must write and read the same fields in the same order.
std::vector<int> scriptedKeys;
std::size_t nextKey = 0;
script::Options options;
std::vector<platform::Screen> waits;
std::string printed;
std::vector<script::PrinterJob> jobs;
std::string kept;
int bells = 0;
int reportFd = -1;

// The report goes to the test that started the run; a failed write leaves it short, which the test
// reports as a run that did not end.
void writeReport(int fd, const void* data, std::size_t size) { static_cast<void>(platform::writeAll(fd, data, size)); }

void (*endCleanup)() = nullptr;

// Ends the child and never returns to the body. The clean-up runs first, so whatever it prints or
// keeps is still in the report. The child exits with 0 whatever the status, because the real
// status travels in the tail; _exit also skips the exit handlers and static destructors copied
// from the test process, and stdio's own flush, hence the two calls to fflush.
[[noreturn]] void report(int status, bool ranOut) {
    if (endCleanup != nullptr) endCleanup();
    std::fflush(stdout);
    std::fflush(stderr);
    std::uint64_t count = waits.size();
    // Each variable-length part goes after its own count or size, which tells the reader how much
    // to take. Screens go as raw bytes, which works because both ends are the same program image.
    writeReport(reportFd, &count, sizeof count);
    for (const auto& screen : waits) writeReport(reportFd, &screen, sizeof screen);
    writeReport(reportFd, &platform::screen, sizeof platform::screen);
    std::uint64_t printedSize = printed.size();
    writeReport(reportFd, &printedSize, sizeof printedSize);
    writeReport(reportFd, printed.data(), printed.size());
    std::uint64_t jobCount = jobs.size();
    writeReport(reportFd, &jobCount, sizeof jobCount);
    for (const auto& job : jobs) {
        std::uint64_t header[2] = {job.end, job.title.size()};
        writeReport(reportFd, header, sizeof header);
        writeReport(reportFd, job.title.data(), job.title.size());
    }
    std::uint64_t keptSize = kept.size();
    writeReport(reportFd, &keptSize, sizeof keptSize);
    writeReport(reportFd, kept.data(), kept.size());
    int tail[3] = {bells, status, ranOut ? 1 : 0};
    writeReport(reportFd, tail, sizeof tail);
    ::close(reportFd);
    ::_exit(0);
}

// A pipe may hand over fewer bytes than asked for, so this reads on until size is reached. False
// means the writer closed early; a size of 0 succeeds without reading.
bool readAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t done = ::read(fd, bytes, size);
        if (done <= 0) return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

namespace platform {

bool startTerminal() { return true; }

int waitKey() {
    // Recorded before the script is checked, so the wait that finds no key left is in the report
    // too.
    waits.push_back(screen);
    while (nextKey < scriptedKeys.size() && scriptedKeys[nextKey] == script::pauseMark) ++nextKey;
    if (nextKey >= scriptedKeys.size()) report(-1, true);
    return scriptedKeys[nextKey++];
}

void ringBell() { ++bells; }

void showScreen() {}

// Keys up to the next pause mark count as typed ahead and are dropped; those after it count as
// typed later. With the keys A, mark, B and nextKey 0, nextKey becomes 2 and B comes next. Without
// a mark ahead nothing is dropped.
void discardTypedKeys() {
    for (std::size_t at = nextKey; at < scriptedKeys.size(); ++at) {
        if (scriptedKeys[at] == script::pauseMark) {
            nextKey = at + 1;
            return;
        }
    }
}

bool consoleIsTerminal() { return options.consoleIsTerminal; }

void endProgram(int status) { report(status, false); }

void setEndCleanup(void (*cleanup)()) { endCleanup = cleanup; }

bool breakKeyTyped() {
    while (nextKey < scriptedKeys.size() && scriptedKeys[nextKey] == script::pauseMark) ++nextKey;
    // Only the next key is looked at, and it is taken only when it is Ctrl+C; another key stays
    // for waitKey.
    if (nextKey >= scriptedKeys.size() || scriptedKeys[nextKey] != keys::ctrlC) return false;
    ++nextKey;
    return true;
}

// A printer that is mended after its refusals takes every card from then on; one that keeps the
// program waiting asks for a stop first.
PrinterStatus printerSendCard(std::string_view card, std::string_view title, bool (*stopRequested)()) {
    // Asked before the refusals are counted, so a stopped card uses none of them up.
    if (options.printerWaits && stopRequested != nullptr && stopRequested()) return PrinterStatus::stopped;
    if (options.printerFailure != PrinterStatus::ok && options.printerRefusals != 0) {
        // A positive count runs down: with 2, two cards are refused and the third is printed. A
        // negative count never changes, so every card is refused.
        if (options.printerRefusals > 0) --options.printerRefusals;
        return options.printerFailure;
    }
    printed.append(card);
    // The end is the running total of printed bytes, so cards of 100 and 50 bytes give ends of 100
    // and 150, and a job starts where the previous one ended.
    jobs.push_back({printed.size(), std::string(title)});
    return PrinterStatus::ok;
}

PrinterStatus printerKeepCard(const std::string& path, std::string_view card, std::string& fullPath) {
    if (options.keepFailure != PrinterStatus::ok) return options.keepFailure;
    kept.append(card);
    // Only the name after the last slash is used: "a/b.txt" with the folder "/out" gives
    // "/out/b.txt". Without a slash, npos + 1 wraps to 0 and the whole path is the name. No file
    // is written.
    fullPath = options.keptFolder + "/" + path.substr(path.find_last_of('/') + 1);
    return PrinterStatus::ok;
}

void printerClose() {}

void setPrinterDestination(const char*) {}

void setPrinterVariable(const char*) {}

PrinterChoiceCheck checkChosenPrinter() { return {}; }

std::string_view printerDestinationName() { return options.printerDestination; }

std::string_view printerRefusalReason() { return options.printerReason; }

} // namespace platform

namespace script {

// One character per cell, colours left out; the row is not checked and must lie on the screen.
std::string rowOf(const platform::Screen& screen, int row) {
    std::string text(platform::screenCols, ' ');
    for (int col = 0; col < platform::screenCols; ++col) text[col] = static_cast<char>(screen.cells[row][col].code);
    return text;
}

std::string Transcript::row(int row) const { return rowOf(final, row); }

std::vector<int> keysOf(std::string_view text) {
    std::vector<int> keys;
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233, not -23.
    for (unsigned char byte : text) keys.push_back(byte);
    return keys;
}

Transcript run(const std::vector<int>& keys, const std::function<void()>& body, const Options& runOptions) {
    int reportPipe[2];
    int errPipe[2];
    if (::pipe(reportPipe) != 0 || ::pipe(errPipe) != 0) std::abort();
    // Text still buffered at the fork would be copied into the child and written a second time by
    // its flush in report.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(reportPipe[0]);
        ::close(errPipe[0]);
        ::dup2(errPipe[1], 2);
        ::close(errPipe[1]);
        reportFd = reportPipe[1];
        scriptedKeys = keys;
        nextKey = 0;
        options = runOptions;
        // The child starts from a copy of the test process: nothing recorded there belongs to this run.
        waits.clear();
        printed.clear();
        jobs.clear();
        kept.clear();
        bells = 0;
        // An abort here sends no report, so the parent sees status -2.
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) std::abort();
        platform::resetScreen();
        body();
        // A body that simply returns counts as status 0.
        report(0, false);
    }
    ::close(reportPipe[1]);
    ::close(errPipe[1]);
    // With the parent's write ends closed, a child that dies shows as end of file instead of a
    // read that waits for ever.
    Transcript transcript;
    // Standard error is small; read it after the report so neither pipe can stall the child.
    std::uint64_t count = 0;
    bool complete = readAll(reportPipe[0], &count, sizeof count);
    // Once a read fails, complete stays false and every later part is skipped.
    for (std::uint64_t i = 0; complete && i < count; ++i) {
        transcript.waits.emplace_back();
        complete = readAll(reportPipe[0], &transcript.waits.back(), sizeof(platform::Screen));
    }
    complete = complete && readAll(reportPipe[0], &transcript.final, sizeof transcript.final);
    std::uint64_t printedSize = 0;
    complete = complete && readAll(reportPipe[0], &printedSize, sizeof printedSize);
    if (complete) {
        transcript.printer.resize(printedSize);
        complete = readAll(reportPipe[0], transcript.printer.data(), printedSize);
    }
    std::uint64_t jobCount = 0;
    complete = complete && readAll(reportPipe[0], &jobCount, sizeof jobCount);
    for (std::uint64_t i = 0; complete && i < jobCount; ++i) {
        std::uint64_t header[2] = {0, 0};
        complete = readAll(reportPipe[0], header, sizeof header);
        if (!complete) break;
        script::PrinterJob job{header[0], std::string(header[1], '\0')};
        complete = readAll(reportPipe[0], job.title.data(), job.title.size());
        transcript.printerJobs.push_back(std::move(job));
    }
    std::uint64_t keptSize = 0;
    complete = complete && readAll(reportPipe[0], &keptSize, sizeof keptSize);
    if (complete) {
        transcript.kept.resize(keptSize);
        complete = readAll(reportPipe[0], transcript.kept.data(), keptSize);
    }
    int tail[3] = {0, -1, 0};
    complete = complete && readAll(reportPipe[0], tail, sizeof tail);
    ::close(reportPipe[0]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(errPipe[0], buffer, sizeof buffer)) > 0) transcript.stderrText.append(buffer, got);
    ::close(errPipe[0]);
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    // Status is the program's own, or -1 when the keys ran out.
    if (complete) {
        transcript.bells = tail[0];
        transcript.status = tail[1];
        transcript.ranOutOfKeys = tail[2] != 0;
    } else {
        transcript.status = -2; // the child crashed before it could report
    }
    return transcript;
}

} // namespace script

std::vector<int> operator+(std::vector<int> keys, const std::vector<int>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}
