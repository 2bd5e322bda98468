#include "ties/rules.h"

#include <string_view>

#include "platform/exitstatus.h"
#include "platform/keys.h"
#include "ties/console.h"
#include "ties/format.h"
#include "ties/keyboard.h"
#include "ties/runend.h"

namespace ties {

Criterion criteria[maxCriteria + 1];
int criterionCount = 0;

namespace {

bool isDigit(int character) { return character >= '0' && character <= '9'; }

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

void saveRules(int highestDefined, int savable) {
    putText("\n\nSeems that " + std::to_string(highestDefined) + " criteria were defined.\nHow many shall be saved?\n");
    // Only counts whose criteria were all defined in this run, so that the file reads back.
    int saved;
    for (;;) {
        int answer = readKeyEcho();
        if (answer >= '0' && answer <= '0' + savable) {
            saved = answer - '0';
            break;
        }
    }
    // Written under another name and put in place only when whole: whatever ends the run before
    // that leaves RULES.TIE as it was.
    if (!startRulesFile()) {
        putLine("\n\n***Error: Can't create RULES.TIE");
        endRun(platform::exitFailure);
    }
    TextWriter& rulesFile = runFiles.newRules;
    putText("\n\nIf you want to define standard values for parameters,\nyou may write them on this line: (Or just press Enter)\n");
    std::string parameters = readConsoleLine(parametersLimit);
    writeBytes(rulesFile, "Parameters: ");
    writeBytes(rulesFile, parameters);
    writeLineEnd(rulesFile);
    if (!flushWriter(rulesFile)) failRun(writeFailureMessage);
    writeRulesLines(rulesFile, saved);
    if (!finishRulesFile()) failRun(writeFailureMessage);
    criterionCount = saved;
}

} // namespace

bool highIsBest(int criterion) { return criteria[criterion].direction == 'h'; }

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
