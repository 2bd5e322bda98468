#include "vorlanx/console.h"

#include <cstdint>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "vorlanx/lineeditor.h"
#include "vorlanx/numbers.h"
#include "vorlanx/printerchannel.h"

namespace vorlanx {

namespace {

constexpr int lastScrollRow = 23; // rows 1 to 24 scroll; row 25 stays put
constexpr int tabStopWidth = 8;
constexpr const char* illegalCall = "Illegal function call";

// The PC's colours at start: white on black.
int foreground = white;
int background = black;

std::uint8_t currentAttr() { return platform::makeAttr(foreground % 16, background % 8, foreground >= 16); }

platform::Screen& screen() { return platform::screen; }

void screenLineEnd() { platform::lineEnd(currentAttr()); }

// Tab stops are the columns 9, 17, 25 ...; past the last one the cursor waits at the end of the row.
void moveToTabStop() {
    if (screen().cursorCol >= platform::screenCols) screenLineEnd();
    const int next = (screen().cursorCol / tabStopWidth + 1) * tabStopWidth;
    platform::setCursor(screen().cursorRow, next < platform::screenCols ? next : platform::screenCols);
}

// A pending wrap counts as column 80 for the cursor keys.
int shownColumn() { return screen().cursorCol < platform::screenCols ? screen().cursorCol : platform::screenCols - 1; }

void cursorRight() {
    platform::setCursor(screen().cursorRow, shownColumn() + 1 < platform::screenCols ? shownColumn() + 1 : shownColumn());
}
void cursorLeft() { platform::setCursor(screen().cursorRow, shownColumn() > 0 ? shownColumn() - 1 : 0); }
void cursorUp() { platform::setCursor(screen().cursorRow > 0 ? screen().cursorRow - 1 : 0, screen().cursorCol); }
void cursorDown() {
    const int row = screen().cursorRow + 1 < platform::screenRows ? screen().cursorRow + 1 : screen().cursorRow;
    platform::setCursor(row, screen().cursorCol);
}
void home() { platform::setCursor(0, 0); }
void bell() { platform::ringBell(); }
void clearArea() { platform::clearScrollArea(currentAttr()); }

struct ControlCode {
    char code;
    void (*act)();
};

// Every code not listed here is shown as its glyph.
constexpr ControlCode controlCodes[] = {
    {7, bell},     {9, moveToTabStop}, {10, screenLineEnd},    {11, home},      {12, clearArea},
    {13, screenLineEnd}, {28, cursorRight},  {29, cursorLeft}, {30, cursorUp},  {31, cursorDown},
};

void writeScreenCharacter(char code) {
    for (const ControlCode& control : controlCodes) {
        if (control.code == code) {
            control.act();
            return;
        }
    }
    platform::putGlyph(static_cast<std::uint8_t>(code), currentAttr());
}

void writeScreenText(std::string_view text) {
    for (char code : text) writeScreenCharacter(code);
}

// Character by character, with no look at the room left: prompts, masked numbers and blanks.
void writeCharacters(Channel channel, std::string_view text) {
    if (channel == Channel::screen) {
        writeScreenText(text);
        return;
    }
    for (char code : text) printerWrite(code);
}

void endLine(Channel channel) {
    if (channel == Channel::screen) {
        screenLineEnd();
    } else {
        printerLineEnd();
    }
}

// An item that does not fit in the rest of the line starts on a new one, unless the line is still
// empty: then it wraps.
void printItem(Channel channel, std::string_view item) {
    const int column = channel == Channel::screen ? screen().cursorCol : printerColumn();
    const std::size_t room = static_cast<std::size_t>(platform::screenCols - column);
    if (column != 0 && item.size() > room) endLine(channel);
    writeCharacters(channel, item);
}

// Leaves an empty line, shows the offer's lines and returns the key that answers it.
int waitForAnswer(std::initializer_list<std::string_view> offer) {
    screenLineEnd();
    bool first = true;
    for (std::string_view line : offer) {
        if (!first) screenLineEnd();
        writeScreenText(line);
        first = false;
    }
    platform::showScreen();
    platform::discardTypedKeys(); // a key typed before the message must not dismiss it
    const int key = platform::waitKey();
    screenLineEnd();
    return key;
}

// The failure report's last steps: on a console that is not redirected, the offer and a key; then
// the end with this status.
[[noreturn]] void finishFailure(int status) {
    if (platform::consoleIsTerminal()) waitForAnswer({"Hit any key to return to system"});
    endCalculator(status);
}

// A report's own line, on a line of its own.
void writeReportLine(std::string_view line) {
    if (screen().cursorCol != 0) screenLineEnd();
    writeScreenText(line);
    screenLineEnd();
}

void writeFailureLine(std::string_view message, std::string_view locator) {
    writeReportLine(std::string(message) + " in " + std::string(locator));
}

// A printer's failure is said on at most two rows, so that the report, its offer and the question
// after the card keep to their rows whatever words the printer gave.
constexpr std::size_t longestPrinterReport = 2 * platform::screenCols;

void writePrinterFailure(const CardFailure& failure) {
    std::string line = failure.message + " in " + failure.locator;
    if (line.size() > longestPrinterReport) line = line.substr(0, longestPrinterReport - 3) + "...";
    writeReportLine(line);
}

// The three ways on after a printer failure; each line fits the 80 columns.
constexpr std::string_view printerOffer[] = {
    "Hit R to print the card again, F to keep it in card.txt of this folder,",
    "any other key to return to system",
};
constexpr std::string_view keptCardNote = "The card is kept in ";

// Where F kept the card, held to two rows as a report is: of a path too long for them the end
// stays, the file's own name and the folders nearest it.
std::string keptCardLine(const std::string& path) {
    std::string line = std::string(keptCardNote) + path;
    if (line.size() <= longestPrinterReport) return line;
    constexpr std::string_view cut = "...";
    std::size_t from = path.size() - (longestPrinterReport - keptCardNote.size() - cut.size());
    // Not inside a character of the system's UTF-8.
    while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
    return std::string(keptCardNote).append(cut).append(path, from);
}

enum class AfterFailure { printAgain, keepInFile, leave };

AfterFailure askAfterPrinterFailure(const CardFailure& failure) {
    writePrinterFailure(failure);
    if (!platform::consoleIsTerminal()) return AfterFailure::leave;
    const int key = waitForAnswer({printerOffer[0], printerOffer[1]});
    if (key == 'R' || key == 'r') return AfterFailure::printAgain;
    if (key == 'F' || key == 'f') return AfterFailure::keepInFile;
    return AfterFailure::leave;
}

// Blanks the rows from this one to the end of the scrolling area in the current colours, with the
// cursor left at its start: a report answered goes, and the next one is written in its place.
void eraseFromRow(int row) {
    for (int blankRow = row; blankRow <= lastScrollRow; ++blankRow) {
        platform::setCursor(blankRow, 0);
        for (int col = 0; col < platform::screenCols; ++col) platform::putGlyph(' ', currentAttr());
    }
    platform::setCursor(row, 0);
}

[[noreturn]] void breakProgram() {
    writeScreenText("*Break*");
    screenLineEnd();
    finishFailure(platform::exitInterrupted);
}

std::string askForLine(std::string_view prompt, Prompt kind, const std::vector<std::string>& earlier) {
    writeScreenText(prompt);
    if (kind == Prompt::question) writeScreenText("? ");
    EnteredLine line = readEntryLine(currentAttr(), earlier);
    if (line.broken) breakProgram();
    screenLineEnd();
    return line.text;
}

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// What Up brings back at an entry that keeps its texts, the newest last: the text it took before,
// then the line just refused, so a typing slip is mended rather than typed again.
std::vector<std::string> earlierTexts(const std::string* kept, const std::string& refused) {
    std::vector<std::string> earlier;
    if (kept == nullptr) return earlier;
    if (!kept->empty()) earlier.push_back(*kept);
    if (!refused.empty() && refused != *kept) earlier.push_back(refused);
    return earlier;
}

// The refused entry stays on the screen; the question is asked again below it.
void refuseEntry(bool overflow) {
    screenLineEnd();
    if (overflow) {
        writeScreenText("Overflow");
        screenLineEnd();
    }
    writeScreenText("Redo from start");
    screenLineEnd();
}

// Asks until a line is taken: take parses it into the result and says whether it was refused and
// for overflow. The taken line, as typed, is kept unless it held only blanks.
template <typename Result, typename Take>
Result askUntilTaken(std::string_view prompt, Prompt kind, std::string* kept, Take take) {
    std::string refused;
    for (;;) {
        std::string line = askForLine(prompt, kind, earlierTexts(kept, refused));
        Result result{};
        EntryVerdict verdict = take(line, result);
        if (verdict == EntryVerdict::accepted) {
            if (kept != nullptr && !isBlankLine(line)) *kept = line;
            return result;
        }
        refused = line;
        refuseEntry(verdict == EntryVerdict::overflow);
    }
}

} // namespace

void startConsole() {
    // Nothing was taken when there is no terminal, so there is nothing to restore either.
    if (!platform::startTerminal()) endCalculator(platform::exitFailure);
    platform::setScrollArea(0, lastScrollRow);
    foreground = white;
    background = black;
    resetPrinterChannel();
}

// The terminal always is an 80 by 25 colour text screen: there is no mode to switch to. The
// operation stays so that every pass asks for its mode where a PC display would need switching, and a
// backend with modes has the one place to do it.
void setTextMode() {}

void clearScreen() { clearArea(); }

void moveCursor(int row, int column) {
    if (row < 1 || row > platform::screenRows || column < 1 || column > platform::screenCols)
        failRunTime(illegalCall, "moveCursor");
    platform::setCursor(row - 1, column - 1);
}

void setColours(int newForeground, int newBackground) {
    if (newForeground < 0 || newForeground > 31 || newBackground < 0 || newBackground > 15)
        failRunTime(illegalCall, "setColours");
    foreground = newForeground;
    background = newBackground;
}

void showRefusal(ColourPair colours, std::initializer_list<std::string_view> lines) {
    int row = 10;
    for (std::string_view line : lines) {
        // The cursor goes first, then the colour, so nothing but the message takes the colour.
        moveCursor(row, 10);
        if (row == 10) setColours(colours);
        printLine(Channel::screen, line);
        ++row;
    }
    setColours(normalText);
}

void printText(Channel channel, std::string_view text) { printItem(channel, text); }

void printLine(Channel channel, std::string_view text) {
    printItem(channel, text);
    endLine(channel);
}

void printNumber(Channel channel, float value, bool lineEnd) {
    printItem(channel, listStyle(value));
    if (lineEnd) endLine(channel);
}

void printMasked(Channel channel, std::string_view mask, float value, bool lineEnd) {
    std::optional<std::string> text = maskedText(mask, value);
    if (!text) failRunTime(illegalCall, "printMasked");
    writeCharacters(channel, *text);
    if (lineEnd) endLine(channel);
}

void printBlanks(Channel channel, int count) {
    const int blanks = count > 0 ? count % platform::screenCols : 0;
    writeCharacters(channel, std::string(static_cast<std::size_t>(blanks), ' '));
}

std::string charText(int code) {
    if (code < 0 || code > 255) failRunTime(illegalCall, "charText");
    return std::string(1, static_cast<char>(code));
}

std::string charRun(int count, int code) {
    if (count < 0 || code < 0 || code > 255) failRunTime(illegalCall, "charRun");
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& code : upper)
        if (code >= 'a' && code <= 'z') code = static_cast<char>(code - 'a' + 'A');
    return upper;
}

void waitForKey() { platform::waitKey(); }

std::string enterText(std::string_view prompt, Prompt kind, std::string* kept) {
    return askUntilTaken<std::string>(prompt, kind, kept, [](const std::string& line, std::string& text) {
        TextEntry entry = parseTextEntry(line);
        text = entry.text;
        return entry.accepted ? EntryVerdict::accepted : EntryVerdict::invalid;
    });
}

float enterNumber(std::string_view prompt, Prompt kind, std::string* kept) {
    return askUntilTaken<float>(prompt, kind, kept, [](const std::string& line, float& value) {
        NumberEntry entry = parseNumberEntry(line);
        value = entry.value;
        return entry.verdict;
    });
}

void failRunTime(std::string_view message, std::string_view locator) {
    writeFailureLine(message, locator);
    finishFailure(platform::exitFailure);
}

void deliverCard(std::string_view title) {
    if (screen().cursorCol != 0) screenLineEnd();
    const int reportRow = screen().cursorRow;
    CardFailure failure = sendCard(title, platform::breakKeyTyped);
    std::string keptIn;
    while (failure.failed()) {
        const AfterFailure answer = askAfterPrinterFailure(failure);
        if (answer == AfterFailure::leave) endCalculator(platform::exitFailure);
        // The answered report goes while the card is sent, so a slow printer shows no stale offer.
        eraseFromRow(reportRow);
        platform::showScreen();
        failure = answer == AfterFailure::keepInFile ? keepCard(keptIn) : sendCard(title, platform::breakKeyTyped);
    }
    if (!keptIn.empty()) writeReportLine(keptCardLine(keptIn));
}

void endCalculator(int status) { platform::endProgram(status); }

} // namespace vorlanx
