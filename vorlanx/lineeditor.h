// The line editor of entries: its key table, the 255-character limit and the echo of the entry on the cell screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlanx {

constexpr std::size_t entryLimit = 255;

// A screen cell, rows and columns from 0; column 80 is the pending wrap.
struct CellPosition {
    int row = 0;
    int col = 0;
    bool operator==(const CellPosition&) const = default;
};

// One entry being typed. It is echoed from start on; cells remembers where each character the entry
// has reached stands, so an entry that scrolled the screen keeps its place.
struct LineEditor {
    std::string text;
    std::size_t cursor = 0;
    bool insertMode = false;
    std::uint8_t attr = 0x07;
    CellPosition start;
    std::vector<CellPosition> cells;
    std::size_t shown = 0; // how many cells show characters of the entry now
};

enum class EditOutcome { editing, entered, broken };

// A new, empty entry in overwrite mode at the screen's cursor, echoed in attr.
void startEditor(LineEditor& editor, std::uint8_t attr);

// One key: edits, echoes and places the screen's cursor. Enter and Ctrl+C leave it at the entry's end.
EditOutcome applyKey(LineEditor& editor, int key);

struct EnteredLine {
    std::string text;
    bool broken = false; // Ctrl+C ended it
};

// Reads keys until Enter or Ctrl+C ends the entry.
EnteredLine readEntryLine(std::uint8_t attr);

} // namespace vorlanx
