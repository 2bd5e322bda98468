#include "vorlanx/printerchannel.h"

#include <string>

#include "platform/printer.h"
#include "vorlanx/console.h"

namespace vorlanx {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char backspaceCode = 8;

int column = 0;
std::string jobBytes; // every byte of the job so far, to send it again whole after a failure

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
};

const char* messageFor(platform::PrinterStatus status) {
    for (const StatusMessage& entry : statusMessages)
        if (entry.status == status) return entry.message;
    return "Device I/O error";
}

// The report names the printer that failed (a queue or a path), and why in its own words when it
// gave them, so the user knows what to fix.
std::string locatorOf(std::string_view operation) {
    std::string locator(operation);
    const std::string_view destination = platform::printerDestinationName();
    const std::string_view reason = platform::printerRefusalReason();
    if (destination.empty()) return locator;
    locator.append(" (").append(destination);
    if (!reason.empty()) locator.append(": ").append(reason);
    return locator.append(")");
}

// The job from its first byte on a port opened afresh: a new job for a queue, the whole card
// appended again to a file. Whatever the printer took before stays printed.
platform::PrinterStatus sendJobAgain() {
    platform::printerClose();
    for (char code : jobBytes) {
        const platform::PrinterStatus status = platform::printerSend(static_cast<std::uint8_t>(code));
        if (status != platform::PrinterStatus::ok) return status;
    }
    return platform::PrinterStatus::ok;
}

// Reports each failure until the printer takes the job so far and then what step hands it, or
// the user ends the program at the report.
template <typename Step>
void untilTaken(platform::PrinterStatus status, std::string_view operation, Step step) {
    while (status != platform::PrinterStatus::ok) {
        reportPrinterFailure(messageFor(status), locatorOf(operation));
        status = sendJobAgain();
        if (status == platform::PrinterStatus::ok) status = step();
    }
}

void send(char code, std::string_view operation) {
    const auto sendCode = [code] { return platform::printerSend(static_cast<std::uint8_t>(code)); };
    untilTaken(sendCode(), operation, sendCode);
    jobBytes.push_back(code);
}

} // namespace

int printerColumn() { return column; }

void resetPrinterChannel() {
    column = 0;
    jobBytes.clear();
}

void printerLineEnd(std::string_view operation) {
    send(carriageReturn, operation);
    column = 0;
    send(lineFeed, operation);
}

void finishCard(std::string_view title) {
    const auto endJob = [title] { return platform::printerEndJob(title); };
    // The report names the step that failed, the printer's end of the job, as "printerEndJob".
    untilTaken(endJob(), "printerEndJob", endJob);
    jobBytes.clear();
}

void printerWrite(char code, std::string_view operation) {
    if (code == carriageReturn) {
        printerLineEnd(operation);
        return;
    }
    send(code, operation);
    const unsigned char byte = static_cast<unsigned char>(code);
    if (byte >= 32) {
        if (++column == printerWidth) printerLineEnd(operation);
    } else if (code == backspaceCode && column > 0) {
        --column;
    }
}

} // namespace vorlanx
