#include "ties/rules.h"

#include <algorithm>
#include <string_view>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "ties/console.h"
#include "ties/format.h"
#include "ties/keyboard.h"
#include "ties/runend.h"

namespace ties {

Criterion criteria[maxCriteria + 1];
int criterionCount = 0;

namespace {

// The "#", the digit (blanks before it skipped) and the ":" that open a criterion line; the
// number read last stands when no "#" and digit are there.
int readCriterionNumber(TextReader& rulesFile, int previous) {
    if (peekChar(rulesFile) != '#') return previous;
    getChar(rulesFile);
    while (peekChar(rulesFile) == ' ' || peekChar(rulesFile) == '\t') getChar(rulesFile);
    int digit = peekChar(rulesFile);
    if (!isDigit(digit)) return previous;
    getChar(rulesFile);
    if (peekChar(rulesFile) == ':') getChar(rulesFile);
    return digit - '0';
}

std::string readCriterionText(TextReader& rulesFile) {
    std::string text;
    for (int character = getChar(rulesFile); character >= 0 && character != '\n'; character = getChar(rulesFile))
        if (text.size() < criterionTextLimit) text.push_back(static_cast<char>(character));
    return text;
}

void writeCriterionPrompt(int n) {
    putText("\n\n--------------------------------------------Criterion " + std::to_string(n) +
            ":\n\nText with criterion score digits indicated as ___:\n123456789012345678901234567890\n");
}

char readDirection() {
    putText("\n\nh: High score is best\nl: Low score is best\n");
    for (;;) {
        int answer = smallLetter(readKeyEcho());
        if (answer == 'h' || answer == 'l') return static_cast<char>(answer);
    }
}

void writeNextCriterionMenu() {
    // "criterions" is the menu's own spelling, shown as it stands.
    putText("\n\nSelect next criterion:\nEnter: Next in sequence\n  1-9: Direct choice of criterion number\n"
            "    s: Stop defining criterions, save definitions\n    q: Quit, discard definitions\n");
}

enum class MenuChoice { next, save, quit };

struct MenuKey {
    int key;
    MenuChoice choice;
};

// The digits 1 to 9 choose a criterion directly; these are the other answers.
constexpr MenuKey menuKeys[] = {
    {keys::enter, MenuChoice::next},
    {'s', MenuChoice::save},
    {'q', MenuChoice::quit},
};

const MenuKey* findMenuKey(int answer) {
    for (const MenuKey& entry : menuKeys)
        if (entry.key == answer) return &entry;
    return nullptr;
}

// What the menu answer asks for: another criterion to define (1 to 9), or 0 to save.
int readNextCriterion(int n) {
    writeNextCriterionMenu();
    for (;;) {
        int answer = smallLetter(readKeyEcho());
        if (answer >= '1' && answer <= '9') return answer - '0';
        const MenuKey* entry = findMenuKey(answer);
        if (entry == nullptr) continue;
        switch (entry->choice) {
        case MenuChoice::next:
            // The table has no slot above 9: nothing to go on to.
            if (n < maxCriteria) return n + 1;
            putChar(bellCharacter);
            break;
        case MenuChoice::save:
            return 0;
        case MenuChoice::quit:
            putText("\nYou really want to throw away everything you have done now?  (y/n)");
            if (smallLetter(readKeyEcho()) == 'y') endRun(platform::exitNormal);
            writeNextCriterionMenu();
            break;
        }
    }
}

void writeRulesLines(TextWriter& rulesFile, int count) {
    for (int k = 1; k <= count; ++k) {
        writeBytes(rulesFile, "#" + std::to_string(k) + ":");
        writeBytes(rulesFile, std::string_view(&criteria[k].direction, 1));
        writeBytes(rulesFile, ":");
        writeBytes(rulesFile, criteria[k].text);
        writeLineEnd(rulesFile);
    }
    writeBytes(rulesFile, "#0:");
    writeLineEnd(rulesFile);
}

// Why a save count is not taken: every criterion up to it must have been defined in this run, so
// that the file reads back.
std::string countRefusal(int savable, int highestDefined) {
    std::string counts = savable == 0 ? "0" : savable == 1 ? "1 or 0" : "0 to " + std::to_string(savable);
    std::string reason =
        savable < highestDefined ? std::to_string(savable + 1) + " is missing" : "no more were defined";
    return "Only " + counts + " criteria can be saved: " + reason;
}

// The refusal of a count stands on the typing line, beside the digit; the next key is typed over
// that digit, and the refusal goes once a count is taken.
struct CountLine {
    int row = 0;
    int messageStart = 0;
    int messageEnd = 0; // past the refusal's last column; equal to messageStart while none shows
};

void clearRefusal(CountLine& line) {
    int row = platform::screen.cursorRow;
    int column = platform::screen.cursorCol;
    int from = row == line.row ? std::max(column, line.messageStart) : line.messageStart;
    if (from < line.messageEnd) {
        gotoRowCol(line.row, from);
        putText(std::string(static_cast<std::size_t>(line.messageEnd - from), ' '));
        gotoRowCol(row, column);
    }
    line.messageEnd = line.messageStart;
}

void showRefusal(CountLine& line, const std::string& message) {
    clearRefusal(line);
    // The digit stands just before the cursor, or in the last column with the cursor past it.
    int digitColumn = std::min(platform::screen.cursorCol, platform::screenCols) - 1;
    int width = static_cast<int>(message.size());
    line.row = platform::screen.cursorRow;
    line.messageStart = std::max(0, std::min(digitColumn + 2, platform::screenCols - 1 - width));
    line.messageEnd = line.messageStart + width;
    gotoRowCol(line.row, line.messageStart);
    putText(message);
    gotoRowCol(line.row, digitColumn);
}

// The number of criteria to save: a digit up to `savable`; other keys are shown and passed over.
int readSaveCount(int highestDefined, int savable) {
    CountLine line;
    for (;;) {
        int answer = readKeyEcho();
        if (answer < '0' || answer > '9') continue;
        int count = answer - '0';
        if (count <= savable) {
            clearRefusal(line);
            return count;
        }
        showRefusal(line, countRefusal(savable, highestDefined));
    }
}

[[noreturn]] void failToCreateRules() {
    putLine("\n\n***Error: Can't create RULES.TIE");
    endRun(platform::exitFailure);
}

void saveRules(int highestDefined, int savable) {
    putText("\n\nSeems that " + std::to_string(highestDefined) + " criteria were defined.\nHow many shall be saved?\n");
    int saved = readSaveCount(highestDefined, savable);
    // Said before the operator types the parameters, when it can be known without making anything.
    if (!canStartRulesFile()) failToCreateRules();
    putText("\n\nIf you want to define standard values for parameters,\nyou may write them on this line: (Or just press Enter)\n");
    std::string parameters = readConsoleLine(parametersLimit);
    // Made only now that everything it holds is known, under another name, and put in place only
    // when whole: whatever ends the run before that leaves RULES.TIE as it was and nothing beside it.
    if (!startRulesFile()) failToCreateRules();
    TextWriter& rulesFile = runFiles.newRules;
    writeBytes(rulesFile, "Parameters: ");
    writeBytes(rulesFile, parameters);
    writeLineEnd(rulesFile);
    if (!flushWriter(rulesFile)) failRun(writeFailureMessage);
    writeRulesLines(rulesFile, saved);
    if (!finishRulesFile()) failRun(writeFailureMessage);
    criterionCount = saved;
}

} // namespace

namespace {

struct CriterionKind {
    char direction;
    ScoreOrder order;
};

// Only a small "h" makes the high score best; every other direction character is low best.
constexpr CriterionKind criterionKinds[] = {
    {'h', {.higherIsBetter = true, .unscored = 0}},
};
constexpr ScoreOrder otherDirections = {.higherIsBetter = false, .unscored = 0};

} // namespace

ScoreOrder scoreOrderOf(int criterion) {
    for (const CriterionKind& kind : criterionKinds)
        if (kind.direction == criteria[criterion].direction) return kind.order;
    return otherDirections;
}

bool highIsBest(int criterion) { return scoreOrderOf(criterion).higherIsBetter; }

void readRules(TextReader& rulesFile) {
    std::string error = readRulesTable(rulesFile);
    if (!error.empty()) failRun(error);
}

std::string readRulesTable(TextReader& rulesFile) {
    skipLine(rulesFile);
    int previous = 0;
    // A tenth pass exists only to meet the end line: one digit cannot name a tenth criterion.
    for (int k = 1; k <= maxCriteria + 1; ++k) {
        int number = readCriterionNumber(rulesFile, previous);
        if (number == 0) {
            criterionCount = k - 1;
            return "";
        }
        if (number != k)
            return "\n***Error in RULES.TIE: Unexpected criterion number: " + std::to_string(number) + ". " +
                   std::to_string(k) + " expected.\n";
        int direction = getChar(rulesFile);
        criteria[k].direction = direction < 0 ? ' ' : static_cast<char>(direction);
        if (peekChar(rulesFile) == ':') getChar(rulesFile);
        criteria[k].text = readCriterionText(rulesFile);
        previous = number;
    }
    return ""; // not reached: the tenth pass always returns
}

void defineRules() {
    bool defined[maxCriteria + 1] = {};
    int highestDefined = 0;
    int n = 1;
    while (n != 0) {
        writeCriterionPrompt(n);
        criteria[n].text = readConsoleLine(criterionTextLimit);
        criteria[n].direction = readDirection();
        defined[n] = true;
        if (n > highestDefined) highestDefined = n;
        n = readNextCriterion(n);
    }
    int savable = 0;
    while (savable < maxCriteria && defined[savable + 1]) ++savable;
    saveRules(highestDefined, savable);
}

} // namespace ties
