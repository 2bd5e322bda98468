// The RULES.TIE reader on any bytes as the file.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/workfolder.h"
#include "ties/files.h"
#include "ties/rules.h"

namespace fuzz {

namespace {

// A copy of what the reader left in the globals of `ties`, so that one reading outlives the next
// and the two can be compared.
struct Reading {
    std::string error;
    int count = 0;
    std::vector<ties::Criterion> table;
};

// A failure to write or open the file is put in `error` too, where checkRules reports it because
// it is none of the reader's messages.
Reading readAsRulesFile(Bytes bytes) {
    Reading reading;
    if (!writeWorkFile("RULES.TIE", bytes)) {
        reading.error = "could not write the file";
        return reading;
    }
    // The globals still hold the previous input's table. Clearing them, with a count of -1, shows
    // up a reader that reports success without setting the count.
    for (ties::Criterion& criterion : ties::criteria) criterion = {};
    ties::criterionCount = -1;
    ties::TextReader reader;
    if (!ties::openForReading(reader, ties::rulesFileName)) {
        reading.error = "could not open the file";
        return reading;
    }
    reading.error = ties::readRulesTable(reader);
    ties::closeReader(reader);
    reading.count = ties::criterionCount;
    // The reader's criteria start at index 1, the copy at 0: criterion 1 is table[0].
    for (int k = 1; k <= ties::maxCriteria; ++k) reading.table.push_back(ties::criteria[k]);
    return reading;
}

// One of the reader's messages, with a digit found where another number was expected.
bool isNumberMessage(const std::string& error) {
    int found = 0;
    int expected = 0;
    if (std::sscanf(error.c_str(), "\n***Error in RULES.TIE: Unexpected criterion number: %d. %d expected.\n", &found,
                    &expected) != 2)
        return false;
    // With a full table the next number expected is one past the limit, hence the + 1. Equal
    // numbers would be no error.
    if (found < 1 || found > 9 || expected < 1 || expected > ties::maxCriteria + 1 || found == expected) return false;
    // sscanf is lenient about blanks, leading zeros and whatever follows the last number, so the
    // message is rebuilt and compared whole.
    return error == "\n***Error in RULES.TIE: Unexpected criterion number: " + std::to_string(found) + ". " +
                        std::to_string(expected) + " expected.\n";
}

// The file as the reader must see it: carriage returns gone, nothing from character 26 on.
std::vector<std::uint8_t> asRead(Bytes bytes) {
    std::vector<std::uint8_t> text;
    for (std::uint8_t byte : bytes) {
        if (byte == 26) break;
        if (byte != '\r') text.push_back(byte);
    }
    return text;
}

bool sameTable(const Reading& a, const Reading& b) {
    if (a.error != b.error || a.count != b.count) return false;
    // Entries past the count are left out of the comparison.
    for (int k = 0; k < a.count; ++k)
        if (a.table[k].direction != b.table[k].direction || a.table[k].text != b.table[k].text) return false;
    return true;
}

} // namespace

std::string checkRules(Bytes data) {
    const Reading reading = readAsRulesFile(data);
    if (!reading.error.empty()) {
        if (!isNumberMessage(reading.error)) return "not one of the reader's messages: " + reading.error;
    } else {
        // This also catches the -1 set before reading.
        if (reading.count < 0 || reading.count > ties::maxCriteria) return "criterion count out of 0 to 9";
        for (int k = 0; k < reading.count; ++k) {
            const std::string& text = reading.table[k].text;
            if (text.size() > ties::criterionTextLimit) return "a criterion text longer than 30 characters";
            if (text.find_first_of("\r\n\x1a") != std::string::npos) return "a line end or character 26 in a criterion text";
        }
    }
    const std::vector<std::uint8_t> cleaned = asRead(data);
    // asRead only removes bytes, so an equal size means equal bytes and a second reading would
    // prove nothing.
    if (cleaned.size() != data.size() && !sameTable(reading, readAsRulesFile(cleaned)))
        return "carriage returns or character 26 change the table";
    return "";
}

} // namespace fuzz
