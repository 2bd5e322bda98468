// The calculator's console layer: screen output with its wrap and scroll rules, number formats,
// edited text and numeric entry, the key poll, the printer channel, the refusal messages, the
// run-time failure report and the one way the calculator's program ends.
//
// Rows and columns count from 1 here, row 1 at the top and column 1 at the left, as the calculator's
// screens are laid out; the scrolling area is rows 1 to 24. The platform's screen (platform/screen.h)
// counts from 0: this layer takes the one off at its edge, and only the line editor beneath it
// (lineeditor.h) works in the platform's count.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "vorlanx/colours.h"

namespace vorlanx {

enum class Channel { screen, printer };
enum class Prompt { question, plain }; // question adds "? " after the prompt text

// Takes the terminal and sets the layer's start state (colours 7 on 0, scrolling rows 1 to 24).
// Ends the program through endCalculator with status 1 when there is no terminal.
void startConsole();

// 80-column colour text mode; nothing changes when the display already is in it. A pass calls it
// first, before its colours and its cleared screen.
void setTextMode();

// Blanks rows 1 to 24 in the current colours; cursor to row 1, column 1.
void clearScreen();

// Row 1 to 25, column 1 to 80; anything else is the run-time failure "Illegal function call".
void moveCursor(int row, int column);

// Foreground 0 to 31 (16 and up blink), background 0 to 15 (taken modulo 8).
void setColours(int foreground, int background);

// The same for a named pair of colours.
inline void setColours(ColourPair colours) { setColours(colours.foreground, colours.background); }

void printText(Channel channel, std::string_view text);
void printLine(Channel channel, std::string_view text);
void printNumber(Channel channel, float value, bool lineEnd);
void printMasked(Channel channel, std::string_view mask, float value, bool lineEnd);
void printBlanks(Channel channel, int count);

std::string charText(int code);
std::string charRun(int count, int code);
std::string upperCase(std::string_view text);

// The key poll: waits for any key and throws it away.
void waitForKey();

// Text and numeric entry, asked again after "Redo from start" until the line is taken. With kept,
// the entry keeps its last taken text there as typed (a line of blanks leaves it as it was), and Up
// brings it back the next time the entry is asked; after a refusal, Up first brings back the line
// refused, then the kept text.
std::string enterText(std::string_view prompt, Prompt kind, std::string* kept = nullptr);
float enterNumber(std::string_view prompt, Prompt kind, std::string* kept = nullptr);

// Shows the lines from row 10, column 10 down, one per row, in these colours, then goes back to the
// normal black on white. Nothing around them is cleared. Every refusal of a pass is shown this way.
void showRefusal(ColourPair colours, std::initializer_list<std::string_view> lines);

// Stops the program with the run-time failure report; the locator names the operation that failed.
[[noreturn]] void failRunTime(std::string_view message, std::string_view locator);

// Sends the card printed so far on the printer channel as one job with this title, from the cursor's
// row on. A printer that does not take it is reported there with three ways on: R sends it again,
// F keeps it in the file card.txt of the current folder (a line then names the file), and any other
// key, or no console to ask on, ends the program with status 1. Each report is written over the one
// before; once the card is taken, the report is gone and the cursor is back where it was. Ctrl+C
// while a printer keeps the program waiting breaks the sending off into the same report.
void deliverCard(std::string_view title);

// The calculator's one end, whichever way the run ends: the main loop's exit sequence (status 0),
// the failure report (1, or 130 after Ctrl+C), a start with no terminal (1) and a printer chosen at
// the start that cannot take a card (2). Leaves the screen and the colours as they are, restores the
// terminal when one was taken, and ends the program with this status (platform/exitstatus.h).
[[noreturn]] void endCalculator(int status);

} // namespace vorlanx
