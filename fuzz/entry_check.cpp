// Numeric and text entry of the calculator, and the line editor that collects the typed line.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/numbercheck.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "vorlanx/lineeditor.h"
#include "vorlanx/numbers.h"

namespace fuzz {

namespace {

constexpr std::uint8_t editorMode = 0xFF;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanks(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

std::string checkNumberEntry(std::string_view line) {
    const vorlanx::NumberEntry entry = vorlanx::parseNumberEntry(line);
    const std::string_view number = withoutBlanks(line);
    if (number.empty()) {
        if (entry.verdict != vorlanx::EntryVerdict::accepted || entry.value != 0) return "a blank line is not 0";
        return "";
    }
    if (entry.verdict == vorlanx::EntryVerdict::invalid) return "";
    // What was taken must be one number to the C library too, its exponent mark D read as E.
    std::string plain(number);
    for (char& c : plain)
        if (c == 'D' || c == 'd') c = 'e';
    if (plain.find_first_of("xXpPnN") != std::string::npos) return "a hexadecimal or named form taken as a number";
    char* end = nullptr;
    const float reference = std::strtof(plain.c_str(), &end);
    if (end != plain.c_str() + plain.size()) return "taken as a number, but more than a number: [" + plain + "]";
    if (entry.verdict == vorlanx::EntryVerdict::overflow) {
        if (std::isfinite(reference)) return "overflow for a number a single holds: [" + plain + "]";
        return "";
    }
    if (!std::isfinite(entry.value)) return "an accepted number is not finite";
    if (entry.value != reference && !(entry.value == 0 && reference == 0)) return "not the nearest single: [" + plain + "]";
    // Whatever was typed shows in list style and reads back as the same digits.
    return checkNumberTexts(entry.value);
}

std::string checkTextEntry(std::string_view line) {
    const vorlanx::TextEntry entry = vorlanx::parseTextEntry(line);
    if (!entry.accepted) return "";
    std::string_view afterBlanks = line;
    while (!afterBlanks.empty() && isBlank(afterBlanks.front())) afterBlanks.remove_prefix(1);
    const bool quoted = !afterBlanks.empty() && afterBlanks.front() == '"';
    if (line.find(entry.text) == std::string_view::npos) return "the text is not part of the line";
    if (quoted) return entry.text.find('"') == std::string::npos ? "" : "a quote inside a quoted text";
    if (entry.text.find(',') != std::string::npos) return "a comma outside quotes in an accepted text";
    if (!entry.text.empty() && (isBlank(entry.text.front()) || entry.text.back() == ' '))
        return "blanks kept around an unquoted text";
    return "";
}

std::string checkLine(std::string_view line) {
    std::string broken = checkNumberEntry(line);
    if (!broken.empty()) return "number entry: " + broken;
    broken = checkTextEntry(line);
    if (!broken.empty()) return "text entry: " + broken;
    return "";
}

// The entry shows on the screen where the editor says each of its characters stands.
std::string checkEcho(const vorlanx::LineEditor& editor) {
    if (editor.text.size() > vorlanx::entryLimit) return "the entry holds more than 255 characters";
    if (editor.cursor > editor.text.size()) return "the editor's cursor is past the entry";
    if (editor.cells.size() < editor.text.size()) return "characters of the entry have no cell";
    for (std::size_t at = 0; at < editor.text.size(); ++at) {
        const vorlanx::CellPosition cell = editor.cells[at];
        if (cell.row >= platform::screenRows || cell.col < 0 || cell.col >= platform::screenCols)
            return "a character of the entry stands outside the screen";
        if (cell.row < 0) continue; // scrolled off the top
        if (platform::screen.cells[cell.row][cell.col].code != static_cast<std::uint8_t>(editor.text[at]))
            return "the screen does not show the entry at " + std::to_string(at);
    }
    const platform::Screen& screen = platform::screen;
    if (screen.cursorRow < 0 || screen.cursorRow >= platform::screenRows || screen.cursorCol < 0 ||
        screen.cursorCol > platform::screenCols)
        return "the cursor left the screen";
    return "";
}

// The keys: every byte its own code, but 0 and the next byte make an extended key, as the PC sends them.
std::vector<int> keysOf(Bytes bytes) {
    std::vector<int> keys;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == 0 && at + 1 < bytes.size()) {
            keys.push_back(keys::extended(bytes[++at]));
        } else {
            keys.push_back(bytes[at]);
        }
    }
    return keys;
}

std::string checkEditor(Bytes data) {
    platform::resetScreen();
    platform::setScrollArea(0, 23);
    // The entry starts where the bytes say, near the bottom as often as not, so that it scrolls.
    const int row = data.size() > 1 ? data[1] % platform::screenRows : 0;
    const int col = data.size() > 2 ? data[2] % (platform::screenCols + 1) : 0;
    platform::setCursor(row, col);
    vorlanx::LineEditor editor;
    vorlanx::startEditor(editor, platform::makeAttr(0, 7));
    const Bytes typed = data.size() > 3 ? data.subspan(3) : Bytes();
    for (int key : keysOf(typed)) {
        const vorlanx::EditOutcome outcome = vorlanx::applyKey(editor, key);
        std::string broken = checkEcho(editor);
        if (!broken.empty()) return "line editor: " + broken;
        if (outcome != vorlanx::EditOutcome::editing) break;
    }
    return checkLine(editor.text);
}

} // namespace

std::string checkEntry(Bytes data) {
    if (!data.empty() && data[0] == editorMode) return checkEditor(data);
    return checkLine(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace fuzz
