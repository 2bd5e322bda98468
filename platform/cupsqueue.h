// CUPS destinations as printers: libcups loaded at the first use, every request to the scheduler
// bounded in time, a destination's state read as a printer status, and a card sent as one job.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace platform {

// How long the scheduler may keep the program waiting, over all the requests of one task, and what
// may break the wait off early (nullptr: nothing). A scheduler that has not answered by the deadline
// counts as not answering.
struct CupsWait {
    std::chrono::steady_clock::time_point deadline;
    bool (*stopRequested)() = nullptr;
};

// The default destination by libcups's own rules (CUPS_SERVER, client.conf, lpoptions), as
// "name" or "name/instance"; empty when there is none, no scheduler answers or libcups is missing,
// and then reason says which (empty when libcups is missing).
std::string cupsDefaultDestination(const CupsWait& wait, std::string& reason);

// Whether the scheduler knows the destination ("name" or "name/instance"); noAnswer also when
// libcups is missing.
enum class QueueKnown { yes, no, noAnswer };
QueueKnown cupsKnowsDestination(const std::string& destination, const CupsWait& wait);

// Reads the destination's state, then sends the bytes unchanged as one text/plain job with this title
// (code page 437 text). When it is not taken, reason gets the queue's own words (its state message and
// reasons), the scheduler's error text, or that the scheduler does not answer; else it is emptied. A
// stop asked for while waiting cancels the job begun and gives stopped.
PrinterStatus cupsPrintJob(const std::string& destination, std::string_view title, std::string_view bytes,
                           const CupsWait& wait, std::string& reason);

} // namespace platform
