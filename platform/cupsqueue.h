// CUPS destinations as printers: libcups loaded at the first use, a destination's state read as a
// printer status, and a job sent whole.
#pragma once
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace platform {

// The default destination by libcups's own rules (CUPS_SERVER, client.conf, lpoptions), as
// "name" or "name/instance"; empty when there is none, no server answers or libcups is missing.
std::string cupsDefaultDestination();

// Whether the scheduler knows the destination ("name" or "name/instance"); noAnswer also when
// libcups is missing.
enum class QueueKnown { yes, no, noAnswer };
QueueKnown cupsKnowsDestination(const std::string& destination);

// Whether the destination would take a job now; when not, reason gets the queue's own words
// (its state message and reasons, or the scheduler's error text), else it is emptied.
PrinterStatus cupsDestinationStatus(const std::string& destination, std::string& reason);

// Checks the destination again, then sends the bytes unchanged as one text/plain job with this
// title (code page 437 text); reason as for cupsDestinationStatus.
PrinterStatus cupsPrintJob(const std::string& destination, std::string_view title, std::string_view bytes,
                           std::string& reason);

} // namespace platform
