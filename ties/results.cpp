#include "ties/results.h"

#include "ties/format.h"
#include "ties/rules.h"

namespace ties {
namespace {

constexpr std::size_t rankFieldWidth = 3;
constexpr std::size_t scoreFieldWidth = 10;

// A slot whose text once held a very long line gives that room back with the next block, so
// memory follows the largest block rather than the longest line ever met at each place.
constexpr std::size_t keptLineCapacity = 4096;

Entry& nextSlot(EntryTable& table) {
    if (table.count == table.slots.size()) table.slots.emplace_back();
    return table.slots[table.count];
}

} // namespace

std::span<Entry> entriesOf(EntryTable& table) { return {table.slots.data(), table.count}; }

std::span<const Entry> entriesOf(const EntryTable& table) { return {table.slots.data(), table.count}; }

bool readBlock(TextReader& resultFile, EntryTable& table) {
    for (Entry& entry : entriesOf(table))
        if (entry.lineText.capacity() > keptLineCapacity) std::string().swap(entry.lineText);
    table.count = 0;
    for (;;) {
        Entry& entry = nextSlot(table);
        if (!readLine(resultFile, entry.lineText)) return true;
        entry.rank = static_cast<std::int16_t>(readRankField(entry.lineText));
        entry.decidedBy = 0;
        entry.score = 0;
        entry.enteredScore = 0;
        ++table.count;
        if (entry.rank <= 0) return false;
    }
}

void writeBlock(TextWriter& finishedFile, const EntryTable& table) {
    for (const Entry& entry : entriesOf(table)) {
        writeBytes(finishedFile, entry.lineText);
        if (entry.decidedBy != 0) {
            writeBytes(finishedFile, " ");
            writeBytes(finishedFile, annotation(criteria[entry.decidedBy].text, entry.score));
        }
        writeLineEnd(finishedFile);
    }
}

int readRankField(std::string_view line) {
    if (line.size() < rankFieldWidth) return 0;
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t fieldEnd = std::min(line.size(), at + rankFieldWidth);
    bool negative = false;
    if (at < fieldEnd && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    int value = 0;
    bool anyDigit = false;
    for (; at < fieldEnd && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + (line[at] - '0');
        anyDigit = true;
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
    entry.rank = static_cast<std::int16_t>(newRank);
    std::string field = rightAligned(newRank, rankFieldWidth);
    for (std::size_t at = 0; at < rankFieldWidth; ++at) {
        if (at < entry.lineText.size())
            entry.lineText[at] = field[at];
        else
            entry.lineText.push_back(field[at]);
    }
}

} // namespace ties
