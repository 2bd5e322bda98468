// The RESULT.TXT block reader and the block writer on any bytes as the file, without criteria.
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/workfolder.h"
#include "ties/files.h"
#include "ties/results.h"
#include "ties/rules.h"

namespace fuzz {

namespace {

// The reader's buffer holds 64 KiB at first and grows by doubling; a long line of a length near either
// size puts what follows across the buffer's end.
constexpr std::size_t bufferSizes[] = {64 * 1024, 128 * 1024};

std::vector<std::uint8_t> fileFor(Bytes data) {
    std::vector<std::uint8_t> file;
    if (!data.empty() && (data[0] & 0x80) != 0) {
        const std::size_t size = bufferSizes[(data[0] >> 6) & 1] - (data[0] & 0x3F);
        file.assign(size, 'x');
        data = data.subspan(1);
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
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

} // namespace

std::string checkBlocks(Bytes data) {
    const std::vector<std::uint8_t> file = fileFor(data);
    if (!writeWorkFile("RESULT.TXT", file)) return "could not write the file";
    ties::criterionCount = 0;
    ties::TextReader reader;
    if (!ties::openForReading(reader, ties::resultFileName)) return "could not open the file";
    ties::TextWriter writer;
    if (!ties::createForWriting(writer, ties::finishedFileName, ties::newFinishedFileName)) {
        ties::closeReader(reader);
        return "could not create the finished file";
    }
    ties::EntryTable table;
    bool ended = false;
    bool written = true;
    // Every block but possibly the last takes at least one line.
    for (std::size_t blocks = 0; !ended && written; ++blocks) {
        if (blocks > file.size() + 1) {
            ties::closeReader(reader);
            ties::closeWriter(writer);
            return "the reader never reports the end of the file";
        }
        ended = ties::readBlock(reader, table);
        ties::writeBlock(writer, table);
        written = ties::flushIfFull(writer);
    }
    written = ties::closeWriter(writer) && written;
    ties::closeReader(reader);
    if (!written) return "writing the finished file failed";
    const std::string finished = readWorkFile("RESULT.FIN");
    const std::string expected = expectedOutput(file);
    if (finished == expected) return "";
    std::size_t at = 0;
    while (at < finished.size() && at < expected.size() && finished[at] == expected[at]) ++at;
    return "the written list is not the list read: " + std::to_string(finished.size()) + " bytes for " +
           std::to_string(expected.size()) + ", the first difference at byte " + std::to_string(at);
}

} // namespace fuzz
