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

struct Entry {
    std::string lineText;          // the line as read, whole, without its line end
    std::int16_t rank = 0;         // 0 when the line has no number at its start
    int decidedBy = 0;             // the criterion that last broke this entry's tie; 0: none
    std::int16_t score = 0;        // the score under decidedBy
    std::int16_t enteredScore = 0; // the score typed in the dialog now shown
};

// A block written back as the bytes it was read as: they stay in the reader's buffer until written.
struct PassThrough {
    TextReader* reader = nullptr;
    std::string_view bytes;
};

// Slots stay allocated from block to block so that their texts keep their room; only the
// first `count` are the current block. A block with no tie whose lines all end in CR LF needs no
// entries at all: it is written back as the bytes it was read as (`passThrough`), which keeps long
// lists as cheap as a copy.
struct EntryTable {
    std::vector<Entry> slots;
    std::size_t count = 0;
    PassThrough passThrough;
};

std::span<Entry> entriesOf(EntryTable& table);
std::span<const Entry> entriesOf(const EntryTable& table);

// Fills the table with the next block: ranked lines up to and including the first line whose rank
// is 0 or below. True when the end of the file was met; the block may then be empty.
bool readBlock(TextReader& resultFile, EntryTable& table);

// Appends the block to the finished list in table order, each resolved entry with its annotation.
void writeBlock(TextWriter& finishedFile, const EntryTable& table);

// The number at the start of a line, read as a three-wide decimal field after blanks and tabs.
int readRankField(std::string_view line);

// The criterion text with its digit marks filled from the right by the score's last digits.
std::string annotation(std::string_view criterionText, int score);

// Sets the rank and writes it, three wide, over the first three characters of the line.
void setRank(Entry& entry, int newRank);

} // namespace ties
