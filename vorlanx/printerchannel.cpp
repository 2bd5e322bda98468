#include "vorlanx/printerchannel.h"

#include "platform/cp437.h"
#include "platform/printer.h"

namespace vorlanx {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char backspaceCode = 8;
constexpr const char* keptCardFile = "./card.txt";

int column = 0;
std::string card; // every byte of the card so far, until a printer or a file takes it whole

struct StatusMessage {
    platform::PrinterStatus status;
    const char* message;
};

constexpr StatusMessage statusMessages[] = {
    {platform::PrinterStatus::unavailable, "Device unavailable"},
    {platform::PrinterStatus::timeout, "Device timeout"},
    {platform::PrinterStatus::outOfPaper, "Out of paper"},
    {platform::PrinterStatus::fault, "Device fault"},
    {platform::PrinterStatus::ioError, "Device I/O error"},
    {platform::PrinterStatus::diskFull, "Disk full"},
    {platform::PrinterStatus::stopped, "*Break*"},
};

const char* messageFor(platform::PrinterStatus status) {
    for (const StatusMessage& entry : statusMessages)
        if (entry.status == status) return entry.message;
    return "Device I/O error";
}

// The report names the printer that failed (a queue or a path, and where the choice came from), and
// why in its own words when it gave them, so the user knows what to fix. Both are the system's text,
// shown with the screen's characters.
std::string locatorOf(std::string_view operation) {
    std::string locator(operation);
    const std::string destination = platform::cp437FromUtf8(platform::printerDestinationName());
    const std::string reason = platform::cp437FromUtf8(platform::printerRefusalReason());
    if (destination.empty()) return locator;
    locator.append(" (").append(destination);
    if (!reason.empty()) locator.append(": ").append(reason);
    return locator.append(")");
}

// A card taken starts the next one; one not taken stays for the user's next try.
CardFailure outcomeOf(platform::PrinterStatus status, std::string_view operation) {
    if (status != platform::PrinterStatus::ok) return {messageFor(status), locatorOf(operation)};
    resetPrinterChannel();
    return {};
}

} // namespace

int printerColumn() { return column; }

void resetPrinterChannel() {
    column = 0;
    card.clear();
}

void printerLineEnd() {
    card.push_back(carriageReturn);
    card.push_back(lineFeed);
    column = 0;
}

void printerWrite(char code) {
    if (code == carriageReturn) {
        printerLineEnd();
        return;
    }
    card.push_back(code);
    const unsigned char byte = static_cast<unsigned char>(code);
    if (byte >= 32) {
        if (++column == printerWidth) printerLineEnd();
    } else if (code == backspaceCode && column > 0) {
        --column;
    }
}

CardFailure sendCard(std::string_view title, bool (*stopRequested)()) {
    return outcomeOf(platform::printerSendCard(card, title, stopRequested), "printCard");
}

CardFailure keepCard(std::string& fullPath) {
    std::string systemPath;
    CardFailure failure = outcomeOf(platform::printerKeepCard(keptCardFile, card, systemPath), "keepCard");
    fullPath = platform::cp437FromUtf8(systemPath);
    return failure;
}

} // namespace vorlanx
