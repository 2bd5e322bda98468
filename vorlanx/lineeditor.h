// The line editor of entries: its key table, the 255-character limit, the echo of the entry on the cell screen
// and Up and Down through the texts the entry took before.
// "Insert" here is the Ins key's insert mode (keys::insert, toggleInsert), not the printed ammo box insert.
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
    // The texts Up and Down step through, oldest first, the one being typed last; each keeps the
    // edits made to it while the entry lasts. versions[showing] is stale while text is shown.
    std::vector<std::string> versions;
    std::size_t showing = 0;
};

enum class EditOutcome { editing, entered, broken };

// A new, empty entry in overwrite mode at the screen's cursor, echoed in attr. Up brings back the
// earlier texts, the newest first; Down goes back towards what was being typed.
void startEditor(LineEditor& editor, std::uint8_t attr, const std::vector<std::string>& earlier = {});

// One key: edits, echoes and places the screen's cursor. Enter and Ctrl+C leave it at the entry's end.
EditOutcome applyKey(LineEditor& editor, int key);

struct EnteredLine {
    std::string text;
    bool broken = false; // Ctrl+C ended it
};

// Reads keys until Enter or Ctrl+C ends the entry; earlier as for startEditor.
EnteredLine readEntryLine(std::uint8_t attr, const std::vector<std::string>& earlier = {});

} // namespace vorlanx
