#include "ties/resolve.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/keys.h"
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

void resolveGroup(EntryTable& table, const TieGroup& group, int criterion, const EnteredScores& scores) {
    std::span<Entry> entries = entriesOf(table).subspan(group.first, group.end - group.first);
    bool highBest = highIsBest(criterion);
    // How many entries have each score: every entry without a typed score has 0.
    std::map<int, std::size_t> entriesWithScore;
    entriesWithScore[0] = entries.size() - scores.size();
    for (const auto& [entry, score] : scores) ++entriesWithScore[score];
    // How many entries have a better score than each score: greater under "h", smaller otherwise.
    std::map<int, std::size_t> betterThan;
    std::size_t better = 0;
    auto count = [&](int score, std::size_t entriesOfScore) {
        betterThan[score] = better;
        better += entriesOfScore;
    };
    if (highBest)
        for (auto at = entriesWithScore.rbegin(); at != entriesWithScore.rend(); ++at) count(at->first, at->second);
    else
        for (const auto& [score, entriesOfScore] : entriesWithScore) count(score, entriesOfScore);
    const std::size_t betterThanZero = betterThan[0];
    int groupRank = entries.front().rank;
    for (Entry& entry : entries) {
        entry.decidedBy = static_cast<std::uint8_t>(criterion);
        entry.score = 0;
        setRank(entry, groupRank + static_cast<int>(betterThanZero));
    }
    // The entries with another score than 0 move to their places by rank; those with 0 (nearly all,
    // in a huge tie) keep their order between them, shifted only by how many rank before them.
    std::vector<Entry> scored;
    for (const auto& [entry, score] : scores) {
        if (score == 0) continue;
        Entry moved = table.slots[entry];
        moved.score = score;
        setRank(moved, groupRank + static_cast<int>(betterThan[score]));
        scored.push_back(moved);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Entry& left, const Entry& right) { return left.rank < right.rank; });
    std::size_t zeroes = 0;
    auto nextScored = scores.begin();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        while (nextScored != scores.end() && nextScored->first < group.first + at) ++nextScored;
        bool movesAway = nextScored != scores.end() && nextScored->first == group.first + at && nextScored->second != 0;
        if (!movesAway) entries[zeroes++] = entries[at];
    }
    std::size_t before = static_cast<std::size_t>(
        std::partition_point(scored.begin(), scored.end(), [&](const Entry& entry) { return entry.rank < groupRank + static_cast<int>(betterThanZero); }) -
        scored.begin());
    std::copy_backward(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(zeroes),
                       entries.begin() + static_cast<std::ptrdiff_t>(before + zeroes));
    std::copy(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(before), entries.begin());
    std::copy(scored.begin() + static_cast<std::ptrdiff_t>(before), scored.end(),
              entries.begin() + static_cast<std::ptrdiff_t>(before + zeroes));
}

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
