// The entry table of one block of the result list: reading it, writing it with annotations, rank fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ties/files.h"

namespace ties {

// One line of the block. Its text is not copied: it stays where it was read, in the reader's
// buffer, unless it had carriage returns to drop, and a new rank is written over it only when the
// line is shown or written. So a block of ten million short lines costs little more than its bytes.
struct Entry {
    std::uint32_t textStart = 0;     // where the text starts, low 32 bits (flagsAndStartHigh holds the rest)
    std::uint32_t textSize = 0;      // the text's bytes, without its line end
    std::int32_t rank = 0;           // 0 when the line has no number at its start
    std::int16_t score = 0;          // the score under decidedBy
    std::uint8_t decidedBy = 0;      // the criterion that last broke this entry's tie; 0: none
    // Bit 0: the line shows `rank`, not what was read; bit 1: the text is in the table's copies, not
    // in the reader's buffer; bits 2 to 7: bits 32 to 37 of the text's start.
    std::uint8_t flagsAndStartHigh = 0;
};

static_assert(sizeof(Entry) == 16, "ten million entries must fit in a few times their bytes");

// A block written back as the bytes it was read as: they stand in the reader's buffer, as the reading
// saw them, from the file's `offset` on, until the next block is read.
struct PassThrough {
    TextReader* reader = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Only the first `count` entries are the current block; their room stays allocated from block to
// block unless a much larger block needed it. A block with no tie whose lines all end in CR LF needs
// no entries at all: it is written back as the bytes it was read as (`passThrough`), which keeps long
// lists as cheap as a copy.
struct EntryTable {
    std::vector<Entry> slots;
    std::size_t count = 0;
    const TextReader* reader = nullptr; // whose block holds the texts
    std::string copies;                 // texts that could not stay where they were read
    PassThrough passThrough;
    // A pass-through of several blocks in a row: where each but the last ends, counted from its start.
    std::vector<std::uint32_t> followingEnds;
};

std::span<Entry> entriesOf(EntryTable& table);
std::span<const Entry> entriesOf(const EntryTable& table);

// Adds an entry whose text the table keeps a copy of; its rank is read from the text.
void addEntry(EntryTable& table, std::string_view lineText);

// The line's text as it was read, and as it stands now: with a new rank written over its rank field.
std::string_view readText(const EntryTable& table, const Entry& entry);
std::string lineText(const EntryTable& table, const Entry& entry);

// Fills the table with the next block: ranked lines up to and including the first line whose rank
// is 0 or below. Blocks that go out as they came in come several at a time, as many as the buffer
// holds whole in a row (up to 64 KiB): followingEnds tells where each ends. True when the end of the
// file was met; the block may then be empty. A file that could not be read as it was opened
// (readFailed) ends it too, the block then empty: what was read of it is no block.
bool readBlock(TextReader& resultFile, EntryTable& table);

// Appends the block to the finished list in table order, each resolved entry with its annotation.
void writeBlock(TextWriter& finishedFile, const EntryTable& table);

// The number at the start of a line, read as a three-wide decimal field after blanks and tabs: the
// one reading of a rank field, for lines as they stand in the file too (carriage returns in the line
// count as not there). 0 for a line of fewer than three characters or with no digit in the field.
int readRankField(std::string_view line);

// The criterion text with its digit marks filled from the right by the score's last digits.
std::string annotation(std::string_view criterionText, int score);

// Sets the rank and writes it over the first three characters of the line: three wide, or wider
// for a rank of 1000 or more, which is never cut.
void setRank(Entry& entry, int newRank);

// The rank field as setRank writes it.
std::string rankField(int rank);

} // namespace ties
