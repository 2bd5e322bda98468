// The tool's four files: names matched whatever their case, text read and written in large checked pieces.
//
// Text follows the PC's convention: lines end in CR LF when written; on reading, a carriage return is
// dropped and character 26 ends the file.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filecopy.h"
#include "ties/listnames.h"

namespace ties {

struct TextWriter;

// A file open for reading. A read error, the end of the data or character 26 exhausts it. The file
// is read into a buffer of our own, which keeps every byte from `keep` on, so a whole block of lines
// can be looked at in place; it grows only when one block does not fit. Only the bytes the file had
// when it was opened are read: a file that another program cuts short while the tool reads it, or
// whose read fails, is marked (`shortened`, `readError`) rather than taken as ending there.
struct TextReader {
    int fd = -1;
    char* buffer = nullptr;         // the bytes read and not yet done with
    std::size_t capacity = 0;       // of the buffer
    TextWriter* copier = nullptr;   // still has to copy bytes of this file
    std::size_t keep = 0;
    std::size_t at = 0;
    std::size_t end = 0;
    bool exhausted = false;
    std::uint64_t offset = 0;       // where in the file the buffer starts
    std::uint64_t size = 0;         // the file's size when it was opened
    bool shortened = false;         // the file ended before that size
    int readError = 0;              // errno of a failed read, or 0
    // While a block that can go out as it came in is scanned, its lines already seen need not stay
    // in the buffer (`mayDrop`); `dropped` tells that some went, and `blockOffset` where it starts.
    bool mayDrop = false;
    bool dropped = false;
    std::uint64_t blockOffset = 0;
    // Where the lines let go go at once, copied ahead of the block's end (`aheadEnd`: up to there);
    // should the block need its entries after all, they are taken back from that file.
    TextWriter* copyAhead = nullptr;
    std::uint64_t aheadEnd = 0;
};

// Only a regular file counts: a folder, device or pipe of that name is no file to read.
bool openForReading(TextReader& reader, std::string_view name);

// The same, telling a file that is there but refused from one that is not: when nothing opened,
// `refusal` says why a file of that name could not be read ("Permission denied", "Is a directory",
// "Not a regular file"), and is empty when there is no such file (a link that leads nowhere is none).
bool openForReading(TextReader& reader, std::string_view name, std::string& refusal);

// Why a call failed, in words that do not change with the locale.
std::string errorText(int error);
void closeReader(TextReader& reader);

// One line of the current block, its place counted from the block's start.
struct LineSpan {
    std::size_t start = 0;
    std::size_t size = 0;          // the bytes before its line feed, carriage returns included
    bool endsInCrLf = false;
    bool otherReturns = true;      // carriage returns stand in it other than the one of a CR LF
};

// The bytes from here on stay in the buffer, where the block's lines can be seen, until the next call
// (unless `mayDrop` lets them go).
void startBlock(TextReader& reader);

// Brings back into the buffer the bytes of the current block that were let go while it was scanned,
// read again from the file, and takes back from the reader's copyAhead what was copied of them. False
// when the file no longer has them (marked as for any read).
bool reloadBlock(TextReader& reader);

// Whether the file could not be read as it was when it was opened: cut short or a failed read.
inline bool readFailed(const TextReader& reader) { return reader.shortened || reader.readError != 0; }

// The next line when its line feed is not yet in the buffer: reads on until it comes or the file
// ends. False when the file ends before any character of a line.
bool nextLineAfterRefill(TextReader& reader, LineSpan& line);

// Bytes of the current block as they were read; valid until the next startBlock.
inline std::string_view blockBytes(const TextReader& reader, std::size_t start, std::size_t size) {
    return {reader.buffer + reader.keep + start, size};
}


// Skips the rest of the current line, line end included.
void skipLine(TextReader& reader);

// One character (carriage returns skipped), or -1 at the end.
int peekChar(TextReader& reader);
int getChar(TextReader& reader);

// A file open for writing. Text collects in `pending` until a flush writes it in one go. Bytes taken
// over unchanged from a reader's file are not read at all: the stretch of that file they fill
// (`copySource`, `copyOffset`, `copySize`) is copied file to file, before other text, or before that
// reader is closed. At each whole point the stretch goes to a copying thread (`behind`) that copies
// it while the reader reads on; what it still has to copy (`handedOver`) counts as written later.
struct TextWriter {
    int fd = -1;
    std::string pending;
    bool failed = false;
    TextReader* copySource = nullptr;
    std::uint64_t copyOffset = 0;
    std::uint64_t copySize = 0;
    std::atomic<bool> behind = false;
    std::uint64_t handedOver = 0;
    bool seekable = false;                  // a regular file, which bytes written can be taken back from
    // How the last copy from a reader's file failed: targetFailed is a failed write like any other;
    // sourceEnded and sourceFailed (with its errno) say that the file copied from was at fault.
    platform::CopyResult copyEnd;
    std::uint64_t written = 0;              // bytes that reached the file
    std::vector<std::uint64_t> wholeEnds;   // where the text handed in so far could be cut whole
    // The last of those that reached the file: what a signal's clean-up cuts the file back to.
    std::atomic<std::uint64_t> wholeWritten = 0;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a signal handler reads wholeWritten");

// Replaces the existing file of that name, in whatever case it is spelled, or creates newName.
bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName);

// Writes to a file just made, empty, and open for writing; the writer owns it from now on.
void startWriter(TextWriter& writer, int fd);

// Notes that everything handed in so far forms a whole (a block of the list): a failed write later
// cuts the file back to such a point.
void markWhole(TextWriter& writer);

// Cuts the file back to the last point marked whole that reached it, so that it holds nothing
// half-written: after a failed write, or when a signal ends the run in the middle of a block.
// Async-signal-safe.
void cutToWhole(const TextWriter& writer);

// Writes what is pending and has it reach the disk; false once anything written has failed.
bool syncWriter(TextWriter& writer);

// Closes the file without writing what is still pending.
void abandonWriter(TextWriter& writer);

void writeBytes(TextWriter& writer, std::string_view bytes);
void writeLineEnd(TextWriter& writer);

// Appends `size` bytes of the reader's file from `offset` on, as they stand in the file.
void copyReaderBytes(TextWriter& writer, TextReader& reader, std::uint64_t offset, std::uint64_t size);

// Each returns false once anything written to this file has failed.
bool flushWriter(TextWriter& writer);
bool flushIfFull(TextWriter& writer);
bool closeWriter(TextWriter& writer);

// Whether a file of that name, in any case and through any link, is the file the reader has open.
bool isSameFile(const TextReader& reader, std::string_view name);

} // namespace ties
