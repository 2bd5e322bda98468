#include "ties/listreader.h"
#include "ties/listreader_testing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ties/listnames.h"
#include "ties/listwriter.h"

namespace ties {
namespace {

// Each read brings this much: small enough to keep the memory a run needs low, large enough that
// a read costs little against the bytes it brings.
constexpr std::size_t readStep = 1024 * 1024;
// A buffer grown for one huge block is given back once that block is done.
constexpr std::size_t keptBufferCapacity = 4 * readStep;
// What the buffer holds beside a read: a line or two carried over from the read before. Without it
// the second read already found no room for a whole read and doubled the buffer.
constexpr std::size_t carriedOver = 64 * 1024;
constexpr char endOfFileMark = 26;

void releaseBuffer(TextReader& reader) {
    if (reader.borrowed) platform::giveBackPieces(reader.ahead, false);
    else std::free(reader.buffer);
    reader.borrowed = false;
    reader.buffer = nullptr;
    reader.capacity = 0;
}

bool resizeBuffer(TextReader& reader, std::size_t capacity) {
    void* resized = std::realloc(reader.buffer, capacity);
    if (resized == nullptr) return false;
    reader.buffer = static_cast<char*>(resized);
    reader.capacity = capacity;
    return true;
}

// Reads from the file into `to` at `from` until `size` bytes came, then makes sure the file is still
// as it was opened: the same file, size and change time. False, the reader marked, when the file ended
// before them, a read failed, or the file changed: what was read may then be of another version.
bool readAll(TextReader& reader, char* to, std::uint64_t from, std::size_t size) {
    int error = 0;
    bool changed = false;
    long long got = platform::takeAhead(reader.ahead, to, size, from, error, changed);
    if (got < 0) reader.readError = error;
    else if (changed) reader.changed = true; // a short read is one too
    if (!readFailed(reader)) return true;
    reader.exhausted = true;
    return false;
}

// At the end of what the file held when it was opened: it must not have grown or changed since.
bool stillAsOpened(TextReader& reader) {
    platform::FileState now;
    if (platform::stateOf(reader.fd, now) && now == reader.opened) return true;
    reader.changed = true;
    return false;
}

// The new bytes from `from` to the end: the mark that ends the file may stand among them.
void endAtMark(TextReader& reader, std::size_t from) {
    if (const void* mark = std::memchr(reader.buffer + from, endOfFileMark, reader.end - from)) {
        reader.end = static_cast<std::size_t>(static_cast<const char*>(mark) - reader.buffer);
        reader.exhausted = true;
    }
}

// The bytes kept go to `to`, which becomes the buffer (a piece read ahead, or a buffer of our own);
// the buffer before is done with. The places are counted from the new buffer's start.
void moveKeptTo(TextReader& reader, char* to, std::size_t capacity, bool toPiece) {
    const std::size_t kept = reader.end - reader.keep;
    if (kept > 0) std::memcpy(to, reader.buffer + reader.keep, kept);
    // Moving on to a piece keeps that one, the newest borrowed.
    if (reader.borrowed) platform::giveBackPieces(reader.ahead, toPiece);
    else std::free(reader.buffer);
    reader.borrowed = toPiece;
    reader.buffer = to;
    reader.capacity = capacity;
    reader.offset += reader.keep;
    reader.at -= reader.keep;
    reader.end = kept;
    reader.keep = 0;
}

// The next piece read ahead becomes the buffer, the bytes kept put in the room before it: nothing of
// the file is copied but those. False as for readMore.
bool borrowNextPiece(TextReader& reader, std::size_t kept) {
    platform::ReadPiece piece = platform::borrowPiece(reader.ahead);
    if (piece.error != 0) reader.readError = piece.error;
    else if (piece.changed || piece.size == 0) reader.changed = true;
    if (readFailed(reader)) {
        reader.exhausted = true;
        return false;
    }
    moveKeptTo(reader, piece.bytes - kept, kept + piece.size, true);
    // The reading thread looked for the mark already.
    reader.end = kept + std::min(piece.firstMark, piece.size);
    if (piece.firstMark < piece.size) reader.exhausted = true;
    return reader.end > kept;
}

// Leaves the pieces read ahead for a buffer of our own, holding the bytes kept.
bool ownBuffer(TextReader& reader, std::size_t kept) {
    if (!reader.borrowed) return true;
    auto* own = static_cast<char*>(std::malloc(kept + readStep + carriedOver));
    if (own == nullptr) return false;
    moveKeptTo(reader, own, kept + readStep + carriedOver, false);
    return true;
}

// Reads more of the file after what the buffer holds, keeping the bytes from `keep` on. False when
// the file has nothing more: its end (as it was opened), a read error, or the mark that ends it.
bool readMore(TextReader& reader) {
    if (reader.exhausted || reader.fd < 0) return false;
    std::uint64_t left = reader.opened.size - (reader.offset + reader.end);
    if (left == 0) {
        stillAsOpened(reader);
        reader.exhausted = true;
        return false;
    }
    std::size_t kept = reader.end - reader.keep;
    // The lines carried over fit before the next piece read ahead: it is looked at where it was read.
    if (platform::readsAhead(reader.ahead) && reader.ahead.streamAt == reader.offset + reader.end &&
        kept <= platform::BackgroundRead::roomBefore)
        return borrowNextPiece(reader, kept);
    if (!ownBuffer(reader, kept)) {
        reader.readError = ENOMEM;
        reader.exhausted = true;
        return false;
    }
    kept = reader.end - reader.keep;
    if (reader.keep > 0) std::memmove(reader.buffer, reader.buffer + reader.keep, kept);
    reader.offset += reader.keep;
    reader.at -= reader.keep;
    reader.end = kept;
    reader.keep = 0;
    // Room for a read and the part of a line carried over; more only when one block does not fit.
    std::size_t wanted = std::max(reader.capacity, readStep + carriedOver);
    if (kept + readStep > wanted) wanted = std::max(2 * reader.capacity, kept + readStep);
    if (reader.capacity > keptBufferCapacity && kept + readStep <= keptBufferCapacity) wanted = keptBufferCapacity;
    if (wanted != reader.capacity && !resizeBuffer(reader, wanted)) {
        // No room for more is a failed read, not the list's end: the rest of it would go missing.
        reader.readError = ENOMEM;
        reader.exhausted = true;
        return false;
    }
    // Each read fills the room there is: fewer and larger reads.
    std::size_t wantedBytes = static_cast<std::size_t>(std::min<std::uint64_t>(reader.capacity - reader.end, left));
    if (!readAll(reader, reader.buffer + reader.end, reader.offset + reader.end, wantedBytes)) return false;
    std::size_t oldEnd = reader.end;
    reader.end += wantedBytes;
    endAtMark(reader, oldEnd);
    return reader.end > oldEnd;
}

// The next byte with carriage returns passed over, left unread; -1 at the end.
int nextByte(TextReader& reader) {
    for (;;) {
        while (reader.at < reader.end) {
            char byte = reader.buffer[reader.at];
            if (byte != '\r') return static_cast<unsigned char>(byte);
            ++reader.at;
        }
        reader.keep = reader.at;
        if (!readMore(reader)) return -1;
    }
}

} // namespace

std::string errorText(int error) { return platform::errorText(error); }

bool openForReading(TextReader& reader, std::string_view name) {
    std::string ignored;
    return openForReading(reader, name, ignored);
}

bool openForReading(TextReader& reader, std::string_view name, std::string& refusal) {
    closeReader(reader);
    refusal.clear();
    for (const std::string& found : namesMatching(name)) {
        int error = 0;
        bool notRegular = false;
        platform::FileState state;
        int fd = platform::openForReading(found, state, error, notRegular);
        if (fd < 0) {
            std::string why = notRegular ? "Not a regular file" : platform::isMissingFile(error) ? "" : errorText(error);
            if (refusal.empty()) refusal = why;
            continue;
        }
        refusal.clear();
        reader.fd = fd;
        reader.spelling = found;
        reader.opened = state;
        reader.keep = reader.at = reader.end = 0;
        reader.exhausted = false;
        reader.offset = 0;
        reader.changed = false;
        reader.readError = 0;
        reader.mayDrop = reader.dropped = false;
        platform::startBackgroundRead(reader.ahead, fd, state, 0, endOfFileMark);
        return true;
    }
    return false;
}

bool listUnchanged(TextReader& reader) {
    if (reader.fd < 0 || readFailed(reader)) return !readFailed(reader);
    if (!stillAsOpened(reader)) return false;
    // The name must still lead to it: a new file put in its place is another list.
    for (const std::string& found : namesMatching(reader.spelling)) {
        platform::FileState state;
        if (!platform::stateOfName(found, state) || !state.regular) continue;
        if (state == reader.opened) return true;
        break;
    }
    reader.changed = true;
    return false;
}

void closeReader(TextReader& reader) {
    reader.copyAhead = nullptr;
    releaseBuffer(reader);
    platform::endBackgroundRead(reader.ahead);
    if (reader.fd >= 0) platform::closeFile(reader.fd);
    reader.fd = -1;
    reader.keep = reader.at = reader.end = 0;
    reader.exhausted = true;
}

void startBlock(TextReader& reader) {
    reader.keep = reader.at;
    reader.blockOffset = reader.aheadEnd = reader.offset + reader.at;
    reader.dropped = false;
}

namespace {

// Hands the block's lines up to `upTo`, seen and let go, to the writer ahead of the block's end: a
// long block that goes out unchanged is written while it is still being scanned.
void copyAheadTo(TextReader& reader, std::uint64_t upTo) {
    TextWriter& writer = *reader.copyAhead;
    if (!writer.seekable || writer.failed || upTo <= reader.aheadEnd) return;
    auto from = static_cast<std::size_t>(reader.aheadEnd - reader.offset);
    writeUnchanged(writer, {reader.buffer + from, static_cast<std::size_t>(upTo - reader.aheadEnd)});
    reader.aheadEnd = upTo;
}

// Takes back what went ahead of a block that turns out to need its entries: the file is cut back to
// the block's start, where the block's lines go again as they are written.
void takeBackAhead(TextReader& reader) {
    std::uint64_t ahead = reader.aheadEnd - reader.blockOffset;
    if (ahead == 0 || reader.copyAhead == nullptr) return;
    reader.aheadEnd = reader.blockOffset;
    takeBack(*reader.copyAhead, ahead);
}

} // namespace

bool reloadBlock(TextReader& reader) {
    takeBackAhead(reader);
    if (!reader.dropped) return true;
    std::uint64_t keptFrom = reader.offset + reader.keep;
    auto missing = static_cast<std::size_t>(keptFrom - reader.blockOffset);
    std::size_t kept = reader.end - reader.keep;
    // Exactly the block and what was read after it: a huge block costs no more than its bytes.
    auto* whole = static_cast<char*>(std::malloc(missing + kept));
    if (whole == nullptr) {
        reader.readError = ENOMEM;
        reader.exhausted = true;
        return false;
    }
    if (!readAll(reader, whole, reader.blockOffset, missing)) {
        std::free(whole);
        return false;
    }
    if (kept > 0) std::memcpy(whole + missing, reader.buffer + reader.keep, kept);
    releaseBuffer(reader);
    reader.buffer = whole;
    reader.capacity = missing + kept;
    reader.at = reader.at - reader.keep + missing;
    reader.end = missing + kept;
    reader.keep = 0;
    reader.offset = reader.blockOffset;
    reader.dropped = false;
    return true;
}

bool nextLineAfterRefill(TextReader& reader, LineSpan& line) {
    // The block's lines seen so far can go: only the one to come has to stay whole in the buffer.
    if (reader.mayDrop && reader.at > reader.keep) {
        if (reader.copyAhead != nullptr) copyAheadTo(reader, reader.offset + reader.at);
        reader.keep = reader.at;
        reader.dropped = true;
    }
    line.start = reader.at - reader.keep;
    std::size_t searched = reader.end - reader.keep; // from the block start: no line feed before this
    bool ended = false;
    std::size_t feed = 0;
    while (!ended && readMore(reader)) {
        const char* base = reader.buffer + reader.keep;
        std::size_t held = reader.end - reader.keep;
        if (const void* found = std::memchr(base + searched, '\n', held - searched)) {
            feed = static_cast<std::size_t>(static_cast<const char*>(found) - base);
            ended = true;
        }
        searched = held;
    }
    const char* text = reader.buffer + reader.keep + line.start;
    line.size = (ended ? feed : reader.end - reader.keep) - line.start;
    reader.at = reader.keep + line.start + line.size + (ended ? 1 : 0);
    line.endsInCrLf = ended && line.size > 0 && text[line.size - 1] == '\r';
    std::size_t returns = static_cast<std::size_t>(std::count(text, text + line.size, '\r'));
    line.otherReturns = returns > (line.endsInCrLf ? 1u : 0u);
    // What was read of a line when the file turned out not to be as it was opened is no line.
    if (!ended && readFailed(reader)) return false;
    // At the end of the file, a line of nothing but carriage returns is no line.
    return ended || returns < line.size;
}

void copyLineText(const TextReader& reader, const LineSpan& line, std::string& text) {
    text.assign(blockBytes(reader, line.start, line.size));
    if (text.find('\r') != std::string::npos) std::erase(text, '\r');
}

void skipLine(TextReader& reader) {
    for (;;) {
        const char* from = reader.buffer + reader.at;
        // Nothing is read before the first look at the file, so an empty buffer is not searched.
        const void* found = reader.at < reader.end ? std::memchr(from, '\n', reader.end - reader.at) : nullptr;
        if (found != nullptr) {
            reader.at += static_cast<std::size_t>(static_cast<const char*>(found) - from) + 1;
            return;
        }
        reader.at = reader.keep = reader.end;
        if (!readMore(reader)) return;
    }
}

int peekChar(TextReader& reader) { return nextByte(reader); }

int getChar(TextReader& reader) {
    int byte = nextByte(reader);
    if (byte >= 0) ++reader.at;
    return byte;
}

bool isSameFile(const TextReader& reader, std::string_view name) {
    platform::FileState opened;
    if (!platform::stateOf(reader.fd, opened)) return false;
    for (const std::string& found : namesMatching(name)) {
        platform::FileState other;
        if (platform::stateOfName(found, other) && platform::isSameFile(other, opened)) return true;
    }
    return false;
}

} // namespace ties
