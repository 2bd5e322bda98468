#include "ties/resolve.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "ties/console.h"
#include "ties/format.h"
#include "ties/keyboard.h"
#include "ties/ranking.h"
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

enum class Command { down, up, nextTie, nextCriterion, accept, stop };

struct CommandKey {
    int key;
    Command command;
};

constexpr CommandKey commandKeys[] = {
    {codeReadFor(keys::down), Command::down},
    {keys::enter, Command::down},
    {codeReadFor(keys::up), Command::up},
    {'t', Command::nextTie},
    {'c', Command::nextCriterion},
    {'a', Command::accept},
    {keys::ctrlC, Command::stop},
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
    std::size_t shownFirst = 0; // the entry on the first shown row
    std::size_t shownEnd = 0;   // one past the entry on the last shown row
    int firstRow = 0;           // the screen row of the first shown entry
    bool longForm = false;      // the form of every row, chosen once per showing
    NumberInProgress number;
    EnteredScores scores;
};

std::string padLeft(std::string_view text, std::size_t width) {
    std::string padded(width > text.size() ? width - text.size() : 0, ' ');
    padded.append(text);
    return padded;
}

// The entry's line in the row's form, up to the colon before the score.
std::string entryLine(std::string_view line, bool longForm) {
    if (!longForm) return padLeft(line.substr(0, shortFormWidth), shortFormWidth) + ":";
    std::string_view tail = line.substr(line.size() - std::min(line.size(), longFormTail));
    return padLeft(line.substr(0, longFormHead), longFormHead) + " ... " + padLeft(tail, longFormTailWidth) + ":";
}

std::int16_t enteredScoreOf(const Dialog& dialog, std::size_t entry) {
    auto found = dialog.scores.find(entry);
    return found == dialog.scores.end() ? 0 : found->second;
}

std::string lineOf(const Dialog& dialog, std::size_t entry) {
    return lineText(dialog.table, dialog.table.slots[entry]);
}

int rowOf(const Dialog& dialog, std::size_t entry) {
    return dialog.firstRow + static_cast<int>(entry - dialog.shownFirst);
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
    putText(rightAligned(enteredScoreOf(dialog, dialog.cursorEntry), 6) + "        ");
}

// The shown rows again, after the window moved by one entry: each with its entry's line and the
// score typed for it, the typing field empty.
void redrawRows(Dialog& dialog) {
    for (std::size_t at = dialog.shownFirst; at < dialog.shownEnd; ++at) {
        gotoRowCol(rowOf(dialog, at), 0);
        putGlyphs(entryLine(lineOf(dialog, at), dialog.longForm));
        putText(" " + rightAligned(enteredScoreOf(dialog, at), 6) + "        ");
    }
}

void scrollBy(Dialog& dialog, bool towardsEnd) {
    if (towardsEnd) {
        ++dialog.shownFirst;
        ++dialog.shownEnd;
    } else {
        --dialog.shownFirst;
        --dialog.shownEnd;
    }
    redrawRows(dialog);
}

// Down or Enter: the next entry, brought onto the last row when the cursor stands there.
void moveDown(Dialog& dialog) {
    if (dialog.cursorEntry + 1 >= dialog.group.end) return;
    ++dialog.cursorEntry;
    if (dialog.cursorEntry >= dialog.shownEnd) scrollBy(dialog, true);
}

// Up: the entry before, brought back onto the first row when the cursor stands there.
void moveUp(Dialog& dialog) {
    if (dialog.cursorEntry <= dialog.group.first) return;
    --dialog.cursorEntry;
    if (dialog.cursorEntry < dialog.shownFirst) scrollBy(dialog, false);
}

void showGroup(Dialog& dialog) {
    putText("\n\nData entry for criterion " + std::to_string(dialog.criterion) + ": ");
    putGlyphs(criteria[dialog.criterion].text);
    putText("\n\n");
    dialog.scores.clear();
    dialog.longForm = lineOf(dialog, dialog.group.first).size() >= shortFormWidth;
    dialog.shownFirst = dialog.group.first;
    dialog.shownEnd = std::min(dialog.group.end, dialog.group.first + shownRows);
    for (std::size_t at = dialog.shownFirst; at < dialog.shownEnd; ++at) {
        putGlyphs(entryLine(lineOf(dialog, at), dialog.longForm));
        putText("      0\n");
    }
    putText("\nalternatives: a number, up/down, next Tie, next Criterion, Accept tie");
    // Each shown entry took one row and one empty row stands above the alternatives line, wherever
    // the screen has scrolled to.
    int rows = static_cast<int>(dialog.shownEnd - dialog.shownFirst);
    dialog.firstRow = platform::screen.cursorRow - 1 - rows;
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
    dialog.scores[dialog.cursorEntry] = static_cast<std::int16_t>(value);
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
        if (key == keys::backspace || key == codeReadFor(keys::del)) {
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
    for (;;) {
        int key = readKey();
        if (takeNumberKey(dialog, key)) continue;
        const CommandKey* entry = findCommand(key);
        if (entry == nullptr) continue;
        switch (entry->command) {
        case Command::down:
            showScore(dialog);
            moveDown(dialog);
            moveToField(dialog);
            break;
        case Command::up:
            showScore(dialog);
            moveUp(dialog);
            moveToField(dialog);
            break;
        case Command::nextTie:
            showScore(dialog);
            resolveGroup(dialog.table, dialog.group, dialog.criterion, dialog.scores);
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
            endRun(platform::exitInterrupted);
        }
    }
}

} // namespace

void resolveTies(EntryTable& table) {
    std::size_t scanStart = 0;
    while (std::optional<TieGroup> found = findTieGroup(table, scanStart)) {
        Dialog dialog{table, *found, found->criterion, found->first};
        Outcome outcome;
        do {
            showGroup(dialog);
            outcome = runDialog(dialog);
        } while (outcome == Outcome::sameGroupAgain);
        if (outcome == Outcome::accepted) scanStart = dialog.group.end;
    }
}

} // namespace ties
