// The RESULT.TXT block reader, the tie search and re-ranking, and the block writer on any bytes as the file.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/workfolder.h"
#include "ties/files.h"
#include "ties/ranking.h"
#include "ties/results.h"
#include "ties/rules.h"

namespace fuzz {

namespace {

// The reader takes the file 1 MiB at a time; a long first line of a length near one or two of those
// puts what follows across a read's end.
constexpr std::size_t readEdges[] = {1024 * 1024, 2 * 1024 * 1024};

// Past this many entries a group's ranks are not checked pair by pair.
constexpr std::size_t checkedGroupLimit = 3000;

std::vector<std::uint8_t> fileFor(Bytes data) {
    // The control byte's top bit ends every line in CR LF, so that long runs of lines that go out as
    // they came in are read the way a real list is.
    const bool crLfLines = !data.empty() && (data.back() & 0x80) != 0;
    std::vector<std::uint8_t> file;
    if (!data.empty() && (data[0] & 0x80) != 0) {
        const std::size_t size = readEdges[(data[0] >> 6) & 1] - (data[0] & 0x3F);
        file.assign(size, 'x');
        data = data.subspan(1);
    }
    for (std::uint8_t byte : data) {
        if (crLfLines && byte == '\n' && (file.empty() || file.back() != '\r')) file.push_back('\r');
        file.push_back(byte);
    }
    return file;
}

// One line of the file as the text file rules give it, with where it stands.
struct ReferenceLine {
    std::size_t start = 0;
    std::size_t end = 0;   // after its line feed
    int rank = 0;
    bool plain = false;    // ends in CR LF and has no other carriage return: it reads back as written
};

std::vector<ReferenceLine> referenceLines(const std::vector<std::uint8_t>& file) {
    std::vector<ReferenceLine> lines;
    std::size_t size = 0;
    while (size < file.size() && file[size] != 26) ++size;
    std::size_t start = 0;
    std::size_t returns = 0;
    std::string text;
    for (std::size_t at = 0; at <= size; ++at) {
        const bool feed = at < size && file[at] == '\n';
        if (at < size && !feed) {
            if (file[at] == '\r') ++returns;
            else text.push_back(static_cast<char>(file[at]));
            continue;
        }
        // At the end of the file, a line of nothing but carriage returns is no line.
        if (feed || !text.empty()) {
            const bool crLf = feed && at > start && file[at - 1] == '\r';
            lines.push_back({start, feed ? at + 1 : at, ties::readRankField(text), crLf && returns == 1});
        }
        start = at + 1;
        returns = 0;
        text.clear();
    }
    return lines;
}

// One block by the rules from `next`, the first of its lines: ranked lines up to and including the
// first one ranked 0 or below; `next` moves past it. Whether it goes out as it came in.
bool referenceBlock(const std::vector<ReferenceLine>& lines, std::size_t& next) {
    const std::size_t first = next;
    bool plain = true;
    bool tie = false;
    while (next < lines.size()) {
        const ReferenceLine& line = lines[next++];
        plain = plain && line.plain;
        tie = tie || (next - 1 > first && line.rank == lines[next - 2].rank);
        if (line.rank <= 0) break;
    }
    return next > first && plain && !(tie && ties::criterionCount > 0);
}

// The block the reader must have found at `next` (empty when the lines are all read): a block that
// goes out as it came in, with the blocks after it that the reader took along (followingEnds), or the
// entries of one block; `next` moves past them.
std::string checkBlockShape(const std::vector<ReferenceLine>& lines, std::size_t& next, const ties::TextReader& reader,
                            const ties::EntryTable& table) {
    const std::size_t first = next;
    const bool passes = referenceBlock(lines, next);
    if ((table.passThrough.reader != nullptr) != passes) return "a block went out rewritten or copied against its lines";
    if (passes) {
        if (reader.blockOffset != lines[first].start) return "a block copied as it was read does not start where its lines do";
        for (std::uint32_t end : table.followingEnds) {
            if (lines[next - 1].end != reader.blockOffset + end) return "a block taken along does not end where its lines do";
            if (!referenceBlock(lines, next)) return "a block taken along does not go out as it came in";
        }
        if (table.passThrough.offset + table.passThrough.size != lines[next - 1].end)
            return "a block copied as it was read does not stand where its lines do";
        if (table.count != 0) return "a block copied as it was read also has entries";
    } else if (!table.followingEnds.empty()) {
        return "a block with entries takes blocks along";
    } else if (table.count != next - first) {
        return "a block has " + std::to_string(table.count) + " entries for " + std::to_string(next - first) + " lines";
    }
    return "";
}

// Line by line as the rules of the text files give it: cut at character 26, carriage returns dropped,
// a last line without its line end still a line, every line written with CR LF.
std::string expectedOutput(const std::vector<std::uint8_t>& file) {
    std::string out;
    std::string line;
    for (std::uint8_t byte : file) {
        if (byte == 26) break;
        if (byte == '\r') continue;
        if (byte == '\n') {
            out += line + "\r\n";
            line.clear();
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
    if (!line.empty()) out += line + "\r\n";
    return out;
}

// The criteria and the operator's answers come from the input's last byte: no criteria for a
// quarter of the inputs, where the output must be the input line by line.
void setCriteria(Bytes data) {
    const std::uint8_t control = data.empty() ? 0 : data.back();
    ties::criterionCount = control & 3;
    for (int n = 1; n <= ties::maxCriteria; ++n)
        ties::criteria[n] = {(control >> (1 + n % 6) & 1) != 0 ? 'h' : 'l', n % 2 == 0 ? "S ___" : "no marks"};
}

std::vector<std::string> textsOf(const ties::EntryTable& table) {
    std::vector<std::string> texts;
    for (const ties::Entry& entry : ties::entriesOf(table)) texts.emplace_back(ties::readText(table, entry));
    std::sort(texts.begin(), texts.end());
    return texts;
}

bool isBetter(int score, int other, bool highBest) { return highBest ? score > other : score < other; }

// One group resolved with scores typed for some of its entries, then held to the ranking rules: each
// entry ranks after exactly the entries with a better score, in rank order, equal ranks keeping
// their order.
std::string resolveAndCheck(ties::EntryTable& table, const ties::TieGroup& group, int criterion, std::mt19937& random) {
    ties::EnteredScores scores;
    std::size_t size = group.end - group.first;
    for (std::size_t typed = random() % 8; typed > 0; --typed)
        scores[group.first + random() % size] = static_cast<std::int16_t>(static_cast<int>(random() % 7) - 3);
    auto span = ties::entriesOf(table);
    const int groupRank = span[group.first].rank;
    // Each entry before resolving: its text, its score, and its place.
    std::vector<std::pair<std::string, int>> before;
    for (std::size_t at = group.first; at < group.end; ++at) {
        auto found = scores.find(at);
        before.emplace_back(std::string(ties::readText(table, span[at])), found == scores.end() ? 0 : found->second);
    }
    ties::resolveGroup(table, group, criterion, scores);
    if (size > checkedGroupLimit) return "";
    const bool highBest = ties::highIsBest(criterion);
    std::vector<std::pair<std::string, int>> expected; // in the order the entries must stand
    std::vector<int> expectedRanks;
    for (const auto& [text, score] : before) {
        int better = 0;
        for (const auto& other : before) better += isBetter(other.second, score, highBest);
        expectedRanks.push_back(groupRank + better);
    }
    std::vector<std::size_t> order(before.size());
    for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return expectedRanks[a] < expectedRanks[b]; });
    for (std::size_t place = 0; place < order.size(); ++place) {
        const ties::Entry& entry = span[group.first + place];
        const auto& [text, score] = before[order[place]];
        if (ties::readText(table, entry) != text) return "a re-ranked group lost an entry's text or its order";
        if (entry.score != score) return "an entry's score did not stay with it";
        if (entry.rank != expectedRanks[order[place]]) return "a rank does not follow from the scores";
        if (entry.decidedBy != criterion) return "a resolved entry does not name its criterion";
        if (ties::lineText(table, entry).rfind(ties::rankField(entry.rank), 0) != 0)
            return "a line does not show its new rank";
    }
    return "";
}

// Every tie of the block: each accepted or settled with typed scores, as an operator might.
std::string settleBlock(ties::EntryTable& table, std::mt19937& random) {
    std::size_t scanStart = 0;
    std::size_t rounds = (table.count + 1) * (static_cast<std::size_t>(ties::criterionCount) + 2);
    while (auto group = ties::findTieGroup(table, scanStart)) {
        if (rounds-- == 0) return "the tie search never ends";
        if (random() % 4 == 0) {
            scanStart = group->end;
            continue;
        }
        std::string broken = resolveAndCheck(table, *group, group->criterion, random);
        if (!broken.empty()) return broken;
    }
    return "";
}

// The block as it goes out; a block passed through unchanged from its start, part of which may have
// been copied ahead of its end.
std::string blockLines(const std::vector<std::uint8_t>& file, const ties::TextReader& reader, const ties::EntryTable& table) {
    std::string out;
    if (table.passThrough.reader != nullptr)
        out.assign(file.begin() + static_cast<std::ptrdiff_t>(reader.blockOffset),
                   file.begin() + static_cast<std::ptrdiff_t>(table.passThrough.offset + table.passThrough.size));
    for (const ties::Entry& entry : ties::entriesOf(table)) {
        out += ties::lineText(table, entry);
        if (entry.decidedBy != 0) out += " " + ties::annotation(ties::criteria[entry.decidedBy].text, entry.score);
        out += "\r\n";
    }
    return out;
}

} // namespace

std::string checkBlocks(Bytes data) {
    const std::vector<std::uint8_t> file = fileFor(data);
    if (!writeWorkFile("RESULT.TXT", file)) return "could not write the file";
    setCriteria(data);
    std::mt19937 random(static_cast<std::uint32_t>(data.size() * 2654435761u) ^ (data.empty() ? 0u : data.back()));
    ties::TextReader reader;
    if (!ties::openForReading(reader, ties::resultFileName)) return "could not open the file";
    ties::TextWriter writer;
    if (!ties::createForWriting(writer, ties::finishedFileName, ties::newFinishedFileName)) {
        ties::closeReader(reader);
        return "could not create the finished file";
    }
    // Long blocks are written ahead of their end too, and taken back when they turn out to need their
    // entries; or written only at their end. Whole points are marked after each block, or never.
    const bool copyAhead = (data.size() & 1) != 0;
    const bool markWhole = (data.size() & 2) != 0;
    if (copyAhead) reader.copyAhead = &writer;
    ties::EntryTable table;
    const std::vector<ReferenceLine> lines = referenceLines(file);
    std::size_t nextLine = 0;
    bool ended = false;
    bool written = true;
    std::string broken;
    std::string expected;
    // Every block but possibly the last takes at least one line.
    for (std::size_t blocks = 0; !ended && written && broken.empty(); ++blocks) {
        if (blocks > file.size() + 1) {
            broken = "the reader never reports the end of the file";
            break;
        }
        ended = ties::readBlock(reader, table);
        broken = checkBlockShape(lines, nextLine, reader, table);
        if (!broken.empty()) break;
        std::vector<std::string> texts = textsOf(table);
        broken = settleBlock(table, random);
        if (broken.empty() && textsOf(table) != texts) broken = "settling the ties changed the block's lines";
        expected += blockLines(file, reader, table);
        ties::writeBlock(writer, table);
        if (markWhole) ties::markWhole(writer);
        written = ties::flushIfFull(writer);
    }
    written = ties::closeWriter(writer) && written;
    ties::closeReader(reader);
    if (!broken.empty()) return broken;
    if (!written) return "writing the finished file failed";
    const std::string finished = readWorkFile("RESULT.FIN");
    if (ties::criterionCount == 0) expected = expectedOutput(file);
    if (finished == expected) return "";
    std::size_t at = 0;
    while (at < finished.size() && at < expected.size() && finished[at] == expected[at]) ++at;
    return "the written list is not the list read: " + std::to_string(finished.size()) + " bytes for " +
           std::to_string(expected.size()) + ", the first difference at byte " + std::to_string(at);
}

} // namespace fuzz
