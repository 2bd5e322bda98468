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
};

const char* messageFor(platform::PrinterStatus status) {
    for (const StatusMessage& entry : statusMessages)
        if (entry.status == status) return entry.message;
    return "Device I/O error";
}

// The report names the printer that failed (a queue or a path), so the user knows what to fix.
[[noreturn]] void fail(platform::PrinterStatus status, std::string_view operation) {
    std::string locator(operation);
    const std::string_view destination = platform::printerDestinationName();
    if (!destination.empty()) locator.append(" (").append(destination).append(")");
    failRunTime(messageFor(status), locator);
}

// Nothing is retried: whatever the printer already took stays printed.
void send(char code, std::string_view operation) {
    const platform::PrinterStatus status = platform::printerSend(static_cast<std::uint8_t>(code));
    if (status != platform::PrinterStatus::ok) fail(status, operation);
}

} // namespace

int printerColumn() { return column; }

void resetPrinterChannel() { column = 0; }

void printerLineEnd(std::string_view operation) {
    send(carriageReturn, operation);
    column = 0;
    send(lineFeed, operation);
}

void printerEndJob(std::string_view title) {
    const platform::PrinterStatus status = platform::printerEndJob(title);
    if (status != platform::PrinterStatus::ok) fail(status, "printerEndJob");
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
