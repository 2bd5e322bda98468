#include "platform/printroute.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

// Datatype names are compared as the spooler compares them, without regard to case.
bool sameDatatype(std::string_view one, std::string_view other) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return one.size() == other.size() &&
           std::equal(one.begin(), one.end(), other.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

constexpr unsigned xpsOnlyDriverVersion = 4;

// The bytes that end a line of the card.
constexpr char lineEnds[] = {'\r', '\n', '\f'};

constexpr char backspace = 8;

bool endsLine(char code) { return std::find(std::begin(lineEnds), std::end(lineEnds), code) != std::end(lineEnds); }

} // namespace

CardRoute cardRouteOf(const PrinterFacts& facts) {
    if (facts.driverVersion == xpsOnlyDriverVersion || (facts.driverAttributes & printerDriverXps) != 0) return CardRoute::gdi;
    std::vector<std::string> datatypes;
    if (facts.processorDatatypes)
        datatypes = *facts.processorDatatypes;
    else if (!facts.defaultDatatype.empty())
        datatypes = {facts.defaultDatatype};
    else
        return CardRoute::raw;
    const bool takesRaw = std::any_of(datatypes.begin(), datatypes.end(), [](const std::string& name) { return sameDatatype(name, "RAW"); });
    return takesRaw ? CardRoute::raw : CardRoute::gdi;
}

std::vector<std::u16string> cardLinesOf(std::string_view card) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t at = 0; at < card.size(); ++at) {
        const char code = card[at];
        // A backspace steps back over the last character, and the next one takes its column: on a
        // page the last of the characters struck over each other is what stays.
        if (code == backspace) {
            if (!line.empty()) line.pop_back();
            continue;
        }
        if (!endsLine(code)) {
            // Every glyph of the code page lies in the Basic Multilingual Plane: one UTF-16 unit each.
            line += static_cast<char16_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (code == '\r' && at + 1 < card.size() && card[at + 1] == '\n') ++at;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace platform
