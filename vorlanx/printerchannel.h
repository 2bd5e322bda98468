// The console's printer channel: the column of the current printer line, its line ends, its jobs and
// its failures.
#pragma once
#include <string_view>

namespace vorlanx {

constexpr int printerWidth = 80;

// Printable characters written since the last carriage return.
int printerColumn();

// Back to the start of a line with no job begun, as at program start; sends nothing.
void resetPrinterChannel();

// Hands one byte to the printer at once. A carriage return always brings its line feed, and the
// 80th printable character of a line brings a line end. operation names the caller in a failure
// report; when the user has the card sent again there, the job so far goes again, then this byte.
void printerWrite(char code, std::string_view operation);

// Carriage return and line feed.
void printerLineEnd(std::string_view operation);

// The last line of the card has been handed over: its job is closed (a printer queue prints it now,
// under this title) and the next byte starts a new one. The platform's printerEndJob only tries once;
// here a failure is reported as for a byte, with the locator "printerEndJob", until the printer
// takes the job or the user ends the program; sent again, the whole job goes as a new one.
void finishCard(std::string_view title);

} // namespace vorlanx
