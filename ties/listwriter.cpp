#include "ties/listwriter.h"

#include <string>

#include "platform/fileio.h"
#include "ties/listnames.h"

namespace ties {
namespace {

// A writer on a file just made, empty: nothing handed in, its start a finished end.
void startWriting(TextWriter& writer, int fd, bool onThread) {
    writer.fd = fd;
    writer.failed = false;
    platform::FileState state;
    // Only a regular file is written from the thread: it takes every write at once, where a pipe
    // could keep the thread waiting when a signal wants it stopped.
    writer.seekable = platform::stateOf(fd, state) && state.regular;
    platform::startBackgroundWrite(writer.output, fd, 0, onThread && writer.seekable);
}

bool checked(TextWriter& writer) {
    if (platform::writeFailure(writer.output) != 0) writer.failed = true;
    return !writer.failed;
}

} // namespace

bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName) {
    int error = 0;
    int fd = platform::createForWriting(existingSpelling(name, newName), error);
    if (fd < 0) return false;
    startWriting(writer, fd, true);
    return true;
}

void startWriter(TextWriter& writer, int fd) { startWriting(writer, fd, false); }

void writeBytes(TextWriter& writer, std::string_view bytes) {
    platform::appendBytes(writer.output, bytes.data(), bytes.size());
}

void writeLineEnd(TextWriter& writer) { writeBytes(writer, "\r\n"); }

void writeUnchanged(TextWriter& writer, std::string_view bytes) {
    platform::appendBytes(writer.output, bytes.data(), bytes.size());
}

void writeUnchangedBlocks(TextWriter& writer, std::string_view bytes, std::span<const std::uint32_t> innerEnds) {
    platform::appendWhole(writer.output, bytes.data(), bytes.size(), innerEnds.data(), innerEnds.size());
}

void takeBack(TextWriter& writer, std::uint64_t size) {
    if (writer.fd < 0) return;
    if (platform::takeBackTo(writer.output, platform::appendedEnd(writer.output) - size) != 0) writer.failed = true;
}

void markWhole(TextWriter& writer) { platform::markFinished(writer.output); }

std::uint64_t handedInSize(const TextWriter& writer) { return platform::appendedEnd(writer.output); }

void cutToWhole(TextWriter& writer) {
    int fd = writer.fd;
    if (fd < 0) return;
    std::uint64_t finishedEnd = platform::stopForExit(writer.output);
    // The file's own size: a signal may come while a write is under way.
    long long size = platform::sizeOf(fd);
    if (size < 0 || static_cast<std::uint64_t>(size) <= finishedEnd) return;
    // A cut that fails leaves the file as it was: on the way out there is nothing more to do about it.
    // From a signal handler the flag is set on the way out only: the program ends right after, and
    // nothing reads it again.
    if (platform::cutTo(fd, finishedEnd) != 0) writer.failed = true;
}

bool flushWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    platform::drain(writer.output);
    return checked(writer);
}

bool flushIfFull(TextWriter& writer) { return checked(writer); }

bool syncWriter(TextWriter& writer) {
    if (!flushWriter(writer)) return false;
    if (writer.fd >= 0 && platform::syncFile(writer.fd) != 0) writer.failed = true;
    return !writer.failed;
}

void abandonWriter(TextWriter& writer) {
    platform::endBackgroundWrite(writer.output);
    if (writer.fd >= 0) platform::closeFile(writer.fd);
    writer.fd = -1;
}

bool closeWriter(TextWriter& writer) {
    if (writer.fd < 0) return !writer.failed;
    flushWriter(writer);
    platform::endBackgroundWrite(writer.output);
    if (platform::closeFile(writer.fd) != 0) writer.failed = true;
    writer.fd = -1;
    return !writer.failed;
}

} // namespace ties
