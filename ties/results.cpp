#include "ties/results.h"

#include <algorithm>

#include "ties/format.h"
#include "ties/linescan.h"
#include "ties/rules.h"

namespace ties {
namespace {

constexpr std::size_t scoreFieldWidth = 10;

// An entry's flags (flagsAndStartHigh); the bits above them hold bits 32 and up of its text's start.
constexpr std::uint8_t rankWritten = 1; // the line shows `rank` in its rank field, not what was read
constexpr std::uint8_t textCopied = 2;  // the text is in the table's copies, not in the reader's block
constexpr int startHighShift = 2;

// The room of a table that once held a huge block is given back when the next block is much smaller.
constexpr std::size_t keptSlots = 1 << 16;

std::size_t textStartOf(const Entry& entry) {
    return static_cast<std::size_t>(entry.textStart) | static_cast<std::size_t>(entry.flagsAndStartHigh >> startHighShift) << 32;
}

void placeText(Entry& entry, std::size_t start, std::size_t size, bool copied) {
    entry.textStart = static_cast<std::uint32_t>(start);
    entry.textSize = static_cast<std::uint32_t>(size);
    entry.flagsAndStartHigh = static_cast<std::uint8_t>((start >> 32) << startHighShift | (copied ? textCopied : 0));
}

Entry& nextSlot(EntryTable& table) {
    if (table.count == table.slots.size()) table.slots.emplace_back();
    Entry& entry = table.slots[table.count++];
    entry = Entry{};
    return entry;
}

} // namespace

std::span<Entry> entriesOf(EntryTable& table) { return {table.slots.data(), table.count}; }

std::span<const Entry> entriesOf(const EntryTable& table) { return {table.slots.data(), table.count}; }

namespace {

// The entries of a block that has to be worked on, their texts left in the reader's buffer.
void fillEntries(const TextReader& resultFile, std::size_t blockSize, std::size_t lines, EntryTable& table) {
    // Exactly the room this block needs: a table grown by doubling could take twice the list's size.
    if (table.slots.capacity() > keptSlots && lines < table.slots.capacity() / 4) std::vector<Entry>().swap(table.slots);
    table.slots.reserve(lines);
    table.reader = &resultFile;
    std::string_view bytes = blockBytes(resultFile, 0, blockSize);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t feed = bytes.find('\n', start);
        std::size_t size = (feed == std::string_view::npos ? bytes.size() : feed) - start;
        std::string_view text = bytes.substr(start, size);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.find('\r') != std::string_view::npos) {
            std::string plain(text);
            std::erase(plain, '\r');
            addEntry(table, plain);
        } else {
            Entry& entry = nextSlot(table);
            placeText(entry, start, text.size(), false);
            entry.rank = readRankField(text);
        }
        start += size + 1;
    }
}

} // namespace


bool readBlock(TextReader& resultFile, EntryTable& table) {
    table.count = 0;
    table.reader = nullptr;
    if (table.copies.capacity() > keptSlots) std::string().swap(table.copies);
    table.copies.clear();
    table.passThrough = {};
    table.followingEnds.clear();
    startBlock(resultFile);
    // Most blocks have no tie and go back out as they came in: for them only the ranks are looked at,
    // and their lines need not stay in the buffer once seen, so one huge block costs no more memory
    // than a short one.
    // Let go only when a writer takes them as they go: the bytes of a block that goes out unchanged
    // are written from what was read, never read again.
    resultFile.mayDrop = resultFile.copyAhead != nullptr && resultFile.copyAhead->seekable;
    std::size_t lines = 0;
    std::uint64_t blockEnd = resultFile.blockOffset; // in the file, after the last line's line end
    bool allEndInCrLf = true;  // and hold no other carriage return
    bool anyTie = false;
    int previousRank = 0;
    const bool tiesMatter = criterionCount > 0;
    bool fileEnded = false;
    bool blockEnded = false;
    while (!fileEnded && !blockEnded) {
        // While the block can still go out as it came in, its lines take the plain scan; the line
        // where that stops (the buffer's last, an odd one, a tie) takes the general one below.
        const bool plain = allEndInCrLf && !(anyTie && tiesMatter);
        if (plain) {
            std::size_t linesBefore = lines;
            // The blocks that follow go with it while the whole run is in the buffer.
            const bool whole = !resultFile.dropped && resultFile.aheadEnd == resultFile.blockOffset;
            PlainStop stop = scanPlainLines(resultFile, lines, previousRank, tiesMatter, whole ? &table.followingEnds : nullptr,
                                            resultFile.keep);
            if (lines > linesBefore || !table.followingEnds.empty()) blockEnd = resultFile.offset + resultFile.at;
            if (stop == PlainStop::blockEnded) break;
        }
        // Inlined, so that what it keeps stays in registers from one line to the next.
        fileEnded = !forEachLine(resultFile, [&](const LineSpan& line, std::string_view bytes) __attribute__((always_inline)) {
            int rank = readRankField(line.otherReturns ? bytes : bytes.substr(0, bytes.size() - (line.endsInCrLf ? 1 : 0)));
            allEndInCrLf = allEndInCrLf && line.endsInCrLf && !line.otherReturns;
            anyTie = anyTie || (lines > 0 && rank == previousRank);
            previousRank = rank;
            ++lines;
            blockEnd = resultFile.offset + resultFile.keep + line.start + line.size + 1;
            // From here on the block is worked on in the buffer: what is still to come stays there.
            const bool stillPlain = allEndInCrLf && !(anyTie && tiesMatter);
            if (!stillPlain) resultFile.mayDrop = false;
            blockEnded = rank <= 0;
            // Back to the plain scan as soon as it can take the lines again.
            return !blockEnded && !(plain && stillPlain);
        });
    }
    resultFile.mayDrop = false;
    // A block the file did not hold whole when it was opened is no block.
    if (readFailed(resultFile)) return true;
    if (lines == 0) return fileEnded;
    // A last line without a line end; the carriage returns that end a file are no line of the block.
    blockEnd = std::min(blockEnd, resultFile.offset + resultFile.at);
    std::uint64_t blockSize = blockEnd - resultFile.blockOffset;
    // Lines whose only carriage return is the one of their line end read back as they were written.
    if (allEndInCrLf && !(anyTie && tiesMatter)) {
        // What was copied ahead of the block's end is on its way already.
        table.passThrough = {&resultFile, resultFile.aheadEnd, blockEnd - resultFile.aheadEnd};
        return fileEnded;
    }
    if (!reloadBlock(resultFile)) return true;
    fillEntries(resultFile, static_cast<std::size_t>(blockSize), lines, table);
    return fileEnded;
}

void writeBlock(TextWriter& finishedFile, const EntryTable& table) {
    if (const TextReader* reader = table.passThrough.reader) {
        // As the reading saw them: the bytes are still in the reader's buffer.
        const char* bytes = reader->buffer + (table.passThrough.offset - reader->offset);
        writeUnchangedBlocks(finishedFile, {bytes, static_cast<std::size_t>(table.passThrough.size)}, table.followingEnds);
    }
    for (const Entry& entry : entriesOf(table)) {
        std::string_view text = readText(table, entry);
        if ((entry.flagsAndStartHigh & rankWritten) != 0) {
            writeBytes(finishedFile, rankField(entry.rank));
            text.remove_prefix(std::min(text.size(), rankFieldWidth));
        }
        writeBytes(finishedFile, text);
        if (entry.decidedBy != 0) {
            writeBytes(finishedFile, " ");
            writeBytes(finishedFile, annotation(criteria[entry.decidedBy].text, entry.score));
        }
        writeLineEnd(finishedFile);
        // A huge block goes out as it is written rather than piling up; a failure stays with the
        // writer until its next flush is asked.
        flushIfFull(finishedFile);
    }
}

void addEntry(EntryTable& table, std::string_view text) {
    Entry& entry = nextSlot(table);
    placeText(entry, table.copies.size(), text.size(), true);
    table.copies.append(text);
    entry.rank = readRankField(text);
}

std::string_view readText(const EntryTable& table, const Entry& entry) {
    if ((entry.flagsAndStartHigh & textCopied) != 0) return std::string_view(table.copies).substr(textStartOf(entry), entry.textSize);
    return blockBytes(*table.reader, textStartOf(entry), entry.textSize);
}

std::string lineText(const EntryTable& table, const Entry& entry) {
    std::string_view text = readText(table, entry);
    if ((entry.flagsAndStartHigh & rankWritten) == 0) return std::string(text);
    return rankField(entry.rank) + std::string(text.substr(std::min(text.size(), rankFieldWidth)));
}

int readRankField(std::string_view line) {
    const char* text = line.data();
    std::size_t size = line.size();
    int rank = 0;
    if (readThreeWideRank(text, size, rank)) return rank;
    // The rule. Carriage returns are passed over as if they were not there, which they are not once
    // a line has been read: so the rank can be taken from a line still as it stands in the file.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < size && characters < rankFieldWidth; ++at) characters += text[at] != '\r';
    if (characters < rankFieldWidth) return 0;
    std::size_t at = 0;
    while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    std::size_t taken = 0;
    bool negative = false;
    if (at < size && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
        ++taken;
    }
    int value = 0;
    bool anyDigit = false;
    for (; at < size && taken < rankFieldWidth; ++at) {
        char character = text[at];
        if (character == '\r') continue;
        if (!isDigit(character)) break;
        value = value * 10 + (character - '0');
        anyDigit = true;
        ++taken;
    }
    if (!anyDigit) return 0;
    return negative ? -value : value;
}

std::string annotation(std::string_view criterionText, int score) {
    std::string field = rightAligned(score, scoreFieldWidth);
    std::string text(criterionText);
    std::size_t unused = field.size();
    for (std::size_t at = text.size(); at-- > 0;) {
        if (text[at] != '_') continue;
        text[at] = unused > 0 ? field[--unused] : ' ';
    }
    return text;
}

void setRank(Entry& entry, int newRank) {
    entry.rank = newRank;
    entry.flagsAndStartHigh |= rankWritten;
}

std::string rankField(int rank) { return rightAligned(rank, rankFieldWidth); }

} // namespace ties
