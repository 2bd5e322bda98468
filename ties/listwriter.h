// Writing the tool's text files (RESULT.FIN, the new RULES.TIE): text and unchanged stretches of the
// list collected in buffers that a thread of the writer's own writes out, and the file cut back to
// its last finished block when a write fails or a signal ends the run.
//
// Words: a *finished block* is one handed in whole (markWhole); a *finished end* is the file's end
// after one. However the run ends, the file ends on a finished end.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/backgroundwrite.h"

namespace ties {

// A file open for writing. What is handed in is copied into the buffers of `output`, which the
// writer owns and which no other writer shares; a regular file is written from them by a thread of
// their own while the program goes on (a pipe or device on the program's own thread).
struct TextWriter {
    int fd = -1;
    bool failed = false;                // a write, sync, close or cut has failed
    bool seekable = false;              // a regular file, which bytes written can be taken back from
    platform::BackgroundWrite output;
};

// Replaces the existing file of that name, in whatever case it is spelled, or creates newName.
bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName);

// Writes to a file just made, empty, and open for writing (the new rules file); the writer owns it
// from now on. Written on the program's own thread.
void startWriter(TextWriter& writer, int fd);

void writeBytes(TextWriter& writer, std::string_view bytes);
void writeLineEnd(TextWriter& writer);

// Bytes of the list that go out as they were read, part of a block.
void writeUnchanged(TextWriter& writer, std::string_view bytes);

// The same for bytes that end a block, and hold whole blocks before it that end at `innerEnds`
// (counted from their start): kept together in one buffer, so that a cut keeps each whole block.
void writeUnchangedBlocks(TextWriter& writer, std::string_view bytes, std::span<const std::uint32_t> innerEnds);

// Takes back the last `size` bytes handed in (none of them finished): the file is cut back to before
// them, and what comes next goes there.
void takeBack(TextWriter& writer, std::uint64_t size);

// Notes that everything handed in so far forms a whole (a block of the list): a failed write later
// cuts the file back to such a point.
void markWhole(TextWriter& writer);

// The file's size once everything handed in is written.
std::uint64_t handedInSize(const TextWriter& writer);

// Cuts the file back to its last finished end, so that it holds nothing half-written: after a failed
// write, or when a signal ends the run in the middle of a block. The writer's thread writes nothing
// more afterwards. Async-signal-safe.
void cutToWhole(TextWriter& writer);

// Has everything handed in written and reach the disk; false once anything written has failed.
bool syncWriter(TextWriter& writer);

// Closes the file without writing what is still in the buffer being filled.
void abandonWriter(TextWriter& writer);

// Each returns false once anything written to this file has failed. flushWriter waits until all
// handed in is on the file; flushIfFull only asks whether a write failed so far.
bool flushWriter(TextWriter& writer);
bool flushIfFull(TextWriter& writer);
bool closeWriter(TextWriter& writer);

} // namespace ties
