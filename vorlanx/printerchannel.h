// The console's printer channel: the card being printed, held whole in this one place with the column
// of its current line and its line ends, and handed to the printer as one job.
#pragma once
#include <string>
#include <string_view>

namespace vorlanx {

constexpr int printerWidth = 80;

// Printable characters written since the last carriage return.
int printerColumn();

// Back to the start of a line with no card begun, as at program start.
void resetPrinterChannel();

// Adds one byte to the card. A carriage return always brings its line feed, and the 80th printable
// character of a line brings a line end.
void printerWrite(char code);

// Carriage return and line feed.
void printerLineEnd();

// Why the printer did not take the card: the failure's message and where it happened, with the
// printer's name and words ("printCard (office, from -P: toner change)"). Empty when it was taken.
struct CardFailure {
    std::string message;
    std::string locator;
    bool failed() const { return !message.empty(); }
};

// Sends the card, whole, as one job with this title. Taken, the channel starts a new card; not taken,
// the card is kept to be sent again or kept in a file. stopRequested, when given, is asked while the
// printer keeps the program waiting, and a yes breaks the sending off.
CardFailure sendCard(std::string_view title, bool (*stopRequested)());

// Appends the card, whole, to the file card.txt of the current folder, as "-P ./card.txt" would;
// fullPath gets where it went. Kept, the channel starts a new card.
CardFailure keepCard(std::string& fullPath);

} // namespace vorlanx
