// Reading the tool's text files (RESULT.TXT, RULES.TIE): a buffer of our own filled in large checked
// reads, lines of a block looked at in place, and the file watched for any change while it is read.
//
// Text follows the PC's convention: on reading, a carriage return is dropped and character 26 ends
// the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backgroundread.h"
#include "platform/fileio.h"

namespace ties {

struct TextWriter;

// A file open for reading. A read error, the end of the data or character 26 exhausts it. The buffer
// keeps every byte from `keep` on, so that a whole block of lines can be looked at in place; it grows
// only when one block does not fit. The file must stay as it was when it was opened: after each read,
// and at the end, its identity, size and change time are compared with what they were then, and a
// file that changed in any way is marked (`changed`) rather than read on.
struct TextReader {
    int fd = -1;
    std::string spelling;           // the name it was opened under
    platform::FileState opened;     // the file as it was when it was opened
    char* buffer = nullptr;         // the bytes read and not yet done with
    std::size_t capacity = 0;       // of the buffer
    std::size_t keep = 0;
    std::size_t at = 0;
    std::size_t end = 0;
    bool exhausted = false;
    std::uint64_t offset = 0;       // where in the file the buffer starts
    bool changed = false;           // the file is no longer as it was opened
    int readError = 0;              // errno of a failed read, or 0
    platform::BackgroundRead ahead; // the file's next pieces, read on a thread of their own
    bool borrowed = false;          // the buffer is a piece of `ahead`, looked at in place
    // While a block that can go out as it came in is scanned, its lines already seen need not stay
    // in the buffer (`mayDrop`); `dropped` tells that some went, and `blockOffset` where it starts.
    bool mayDrop = false;
    bool dropped = false;
    std::uint64_t blockOffset = 0;
    // Where the lines let go go at once, ahead of the block's end (`aheadEnd`: up to there); should
    // the block need its entries after all, they are taken back from that writer. The reader points
    // to the writer, never the other way.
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
// read again from the file (which must still be as it was opened), and takes back from the reader's
// copyAhead what went ahead of them. False when that fails (marked as for any read).
bool reloadBlock(TextReader& reader);

// Whether the file could not be read as it was when it was opened: changed, or a failed read.
inline bool readFailed(const TextReader& reader) { return reader.changed || reader.readError != 0; }

// Whether the file of the reader's name is still the one it opened, unchanged: the check at the end of
// a run, after every read is done. Marks the reader changed when it is not.
bool listUnchanged(TextReader& reader);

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

// Whether a file of that name, in any case and through any link, is the file the reader has open.
bool isSameFile(const TextReader& reader, std::string_view name);

} // namespace ties
