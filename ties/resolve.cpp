#include "ties/resolve.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "ties/console.h"
#include "ties/format.h"
#include "ties/keyboard.h"
#include "ties/rules.h"
#include "ties/runend.h"

namespace ties {
namespace {

constexpr int scoreLimit = 32767;
constexpr int scoreColumn = 65;
constexpr int fieldColumn = 73;
// The field ends where clearing it ends; what is typed beyond counts but is not shown, so that
// it can never wrap into the next entry's row.
constexpr int lastFieldColumn = 78;
constexpr int bottomRow = platform::screenRows - 1;

constexpr std::size_t shortFormWidth = 63;
constexpr std::size_t longFormHead = 51;
constexpr std::size_t longFormTail = 6;
constexpr std::size_t longFormTailWidth = 7;

constexpr int bellCharacter = 7;
constexpr int backspaceKey = 8;
constexpr int enterKey = 13;
constexpr int ctrlCKey = 3;

enum class Command { down, up, nextTie, nextCriterion, accept, stop };

struct CommandKey {
    int key;
    Command command;
};

constexpr CommandKey commandKeys[] = {
    {downKey, Command::down},
    {enterKey, Command::down},
    {upKey, Command::up},
    {'t', Command::nextTie},
    {'c', Command::nextCriterion},
    {'a', Command::accept},
    {ctrlCKey, Command::stop},
};

const CommandKey* findCommand(int key) {
    for (const CommandKey& entry : commandKeys)
        if (entry.key == key) return &entry;
    return nullptr;
}

// What the operator is typing on the cursor entry's row.
struct NumberInProgress {
    bool active = false;
    bool negative = false;
    bool wantsDigit = false; // right after the minus sign
    int value = 0;
};

struct Dialog {
    EntryTable& table;
    TieGroup group;
    int criterion;
    std::size_t cursorEntry;
    int firstRow; // the screen row of the group's first entry
    NumberInProgress number;
};

bool isDigit(int key) { return key >= '0' && key <= '9'; }

std::string padLeft(std::string_view text, std::size_t width) {
    std::string padded(width > text.size() ? width - text.size() : 0, ' ');
    padded.append(text);
    return padded;
}

std::string entryRow(std::string_view line, bool longForm) {
    if (!longForm) return padLeft(line.substr(0, shortFormWidth), shortFormWidth) + ":      0";
    std::string_view tail = line.substr(line.size() - std::min(line.size(), longFormTail));
    return padLeft(line.substr(0, longFormHead), longFormHead) + " ... " + padLeft(tail, longFormTailWidth) +
           ":      0";
}

Entry& cursorEntryOf(Dialog& dialog) { return dialog.table.slots[dialog.cursorEntry]; }

int rowOf(const Dialog& dialog, std::size_t entry) {
    return dialog.firstRow + static_cast<int>(entry - dialog.group.first);
}

void moveToField(const Dialog& dialog) { gotoRowCol(rowOf(dialog, dialog.cursorEntry), fieldColumn); }

void showInField(int character) {
    if (platform::screen.cursorCol <= lastFieldColumn) putChar(character);
}

void clearField(Dialog& dialog) {
    moveToField(dialog);
    putGlyphs("      ");
    moveToField(dialog);
    dialog.number = {};
}

void showScore(Dialog& dialog) {
    gotoRowCol(rowOf(dialog, dialog.cursorEntry), scoreColumn);
    putText(rightAligned(cursorEntryOf(dialog).enteredScore, 6) + "        ");
}

void showGroup(Dialog& dialog) {
    putText("\n\nData entry for criterion " + std::to_string(dialog.criterion) + ": ");
    putGlyphs(criteria[dialog.criterion].text);
    putText("\n\n");
    std::span<Entry> entries = entriesOf(dialog.table);
    bool longForm = entries[dialog.group.first].lineText.size() >= shortFormWidth;
    for (std::size_t at = dialog.group.first; at < dialog.group.end; ++at) {
        entries[at].enteredScore = 0;
        putGlyphs(entryRow(entries[at].lineText, longForm));
        putText("\n");
    }
    putText("\nalternatives: a number, up/down, next Tie, next Criterion, Accept tie");
    // Each entry took one row and one empty row stands above the alternatives line, wherever the
    // screen has scrolled to.
    int groupSize = static_cast<int>(dialog.group.end - dialog.group.first);
    dialog.firstRow = platform::screen.cursorRow - 1 - groupSize;
    dialog.cursorEntry = dialog.group.first;
    dialog.number = {};
    moveToField(dialog);
}

void addDigit(Dialog& dialog, int key) {
    NumberInProgress& number = dialog.number;
    if (!number.active) number = {true, false, false, 0};
    number.wantsDigit = false;
    showInField(key);
    number.value = number.value * 10 + (key - '0');
    if (number.value > scoreLimit) {
        putChar(bellCharacter);
        clearField(dialog);
    }
}

void storeNumber(Dialog& dialog) {
    int value = dialog.number.negative ? -dialog.number.value : dialog.number.value;
    cursorEntryOf(dialog).enteredScore = static_cast<std::int16_t>(value);
    dialog.number = {};
    showInField(' ');
}

void leaveDialog(std::string_view message) {
    gotoRowCol(bottomRow, 0);
    putText("\n");
    putText(message);
}

// Feeds one key to the number in progress; true when the key was used up by it.
bool takeNumberKey(Dialog& dialog, int key) {
    NumberInProgress& number = dialog.number;
    if (number.wantsDigit) {
        if (isDigit(key))
            addDigit(dialog, key);
        else
            clearField(dialog);
        return true;
    }
    if (isDigit(key)) {
        addDigit(dialog, key);
        return true;
    }
    if (number.active) {
        if (key == backspaceKey || key == deleteKey) {
            clearField(dialog);
            return true;
        }
        storeNumber(dialog);
    }
    if (key == '-') {
        number = {true, true, true, 0};
        showInField('-');
        return true;
    }
    return false;
}

enum class Outcome { nextTie, sameGroupAgain, accepted };

// Keys until the operator leaves the dialog.
Outcome runDialog(Dialog& dialog) {
    std::size_t lastEntry = dialog.group.end - 1;
    for (;;) {
        int key = readKey();
        if (takeNumberKey(dialog, key)) continue;
        const CommandKey* entry = findCommand(key);
        if (entry == nullptr) continue;
        switch (entry->command) {
        case Command::down:
            showScore(dialog);
            if (dialog.cursorEntry < lastEntry) ++dialog.cursorEntry;
            moveToField(dialog);
            break;
        case Command::up:
            showScore(dialog);
            if (dialog.cursorEntry > dialog.group.first) --dialog.cursorEntry;
            moveToField(dialog);
            break;
        case Command::nextTie:
            showScore(dialog);
            resolveGroup(dialog.table, dialog.group, dialog.criterion);
            leaveDialog("\nnext Tie:");
            return Outcome::nextTie;
        case Command::nextCriterion:
            showScore(dialog);
            dialog.criterion = dialog.criterion < criterionCount ? dialog.criterion + 1 : 1;
            leaveDialog("\nnext Criterion:");
            return Outcome::sameGroupAgain;
        case Command::accept:
            leaveDialog("\ntie Accepted");
            return Outcome::accepted;
        case Command::stop:
            endRun(breakStatus);
        }
    }
}

bool isBetter(int score, int other, bool highBest) { return highBest ? score > other : score < other; }

} // namespace

std::optional<TieGroup> findTieGroup(const EntryTable& table, std::size_t& scanStart) {
    std::span<const Entry> entries = entriesOf(table);
    std::size_t count = entries.size();
    for (;;) {
        if (count <= scanStart + 1) return std::nullopt;
        std::size_t tied = scanStart + 1;
        while (tied < count &&
               !(entries[tied].rank == entries[tied - 1].rank && entries[tied].decidedBy < criterionCount))
            ++tied;
        if (tied == count) return std::nullopt;
        TieGroup group;
        group.first = tied - 1;
        group.end = tied + 1;
        while (group.end < count && entries[group.end].rank == entries[group.first].rank) ++group.end;
        scanStart = group.first;
        if (group.end - group.first > groupLimit) group.end = group.first + groupLimit;
        group.criterion = entries[group.first].decidedBy + 1;
        if (group.criterion <= criterionCount) return group;
        // The group's first entry has been through every criterion already.
        if (group.end == count) return std::nullopt;
        scanStart = group.end;
    }
}

bool blockHasTie(const EntryTable& table) {
    std::size_t scanStart = 0;
    return findTieGroup(table, scanStart).has_value();
}

void resolveGroup(EntryTable& table, const TieGroup& group, int criterion) {
    std::span<Entry> entries = entriesOf(table).subspan(group.first, group.end - group.first);
    bool highBest = highIsBest(criterion);
    std::vector<int> newRanks;
    newRanks.reserve(entries.size());
    for (const Entry& entry : entries) {
        int better = 0;
        for (const Entry& other : entries)
            if (isBetter(other.enteredScore, entry.enteredScore, highBest)) ++better;
        newRanks.push_back(entry.rank + better);
    }
    for (std::size_t at = 0; at < entries.size(); ++at) {
        entries[at].decidedBy = criterion;
        entries[at].score = entries[at].enteredScore;
        setRank(entries[at], newRanks[at]);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& left, const Entry& right) { return left.rank < right.rank; });
}

void resolveTies(EntryTable& table) {
    std::size_t scanStart = 0;
    while (std::optional<TieGroup> found = findTieGroup(table, scanStart)) {
        Dialog dialog{table, *found, found->criterion, found->first, 0, {}};
        Outcome outcome;
        do {
            showGroup(dialog);
            outcome = runDialog(dialog);
        } while (outcome == Outcome::sameGroupAgain);
        if (outcome == Outcome::accepted) scanStart = dialog.group.end;
    }
}

} // namespace ties
