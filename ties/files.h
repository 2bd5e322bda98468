// The tool's files in the current folder: names matched whatever their case, text read with CR
// dropped and character 26 ending it, text written in large checked writes with CR LF line ends.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ties {

// The four names the tool ever touches, and the spelling a new file gets.
constexpr std::string_view rulesFileName = "rules.tie";
constexpr std::string_view resultFileName = "result.txt";
constexpr std::string_view finishedFileName = "result.fin";
constexpr std::string_view oldFileName = "result.old";
constexpr std::string_view newRulesFileName = "RULES.TIE";
constexpr std::string_view newFinishedFileName = "RESULT.FIN";

// A file open for reading. A read error, the end of the data or character 26 exhausts it.
struct TextReader {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    std::size_t at = 0;
    std::size_t end = 0;
    bool exhausted = false;
};

// Only a regular file counts: a folder, device or pipe of that name is no file to read.
bool openForReading(TextReader& reader, std::string_view name);
bool isOpen(const TextReader& reader);
void closeReader(TextReader& reader);

// The next line without its line end and without carriage returns. False when the file ends
// before any character of a line; a last line without a line end is a line like any other.
bool readLine(TextReader& reader, std::string& line);

// Skips the rest of the current line, line end included.
void skipLine(TextReader& reader);

// One character (carriage returns skipped), or -1 at the end.
int peekChar(TextReader& reader);
int getChar(TextReader& reader);

// A file open for writing. Text collects in `pending` until a flush writes it in one go.
struct TextWriter {
    int fd = -1;
    std::string pending;
    bool failed = false;
};

// Replaces the existing file of that name, in whatever case it is spelled, or creates newName.
bool createForWriting(TextWriter& writer, std::string_view name, std::string_view newName);
bool isOpen(const TextWriter& writer);

void writeBytes(TextWriter& writer, std::string_view bytes);
void writeLineEnd(TextWriter& writer);

// Each returns false once anything written to this file has failed.
bool flushWriter(TextWriter& writer);
bool flushIfFull(TextWriter& writer);
bool closeWriter(TextWriter& writer);

// Deletes every file of that name whatever its case; a missing file is no error.
void deleteFile(std::string_view name);

} // namespace ties
