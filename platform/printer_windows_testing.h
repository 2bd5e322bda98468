// Test seams of the Windows printer port (printer_windows.cpp): the way it would choose for a printer
// Windows lists, and the drawn page on its own, whatever the printer's driver takes. The programs
// never call these; printerSendCard chooses the way for each card.
#pragma once
#include <string>
#include <string_view>

#include "platform/printer.h"
#include "platform/printroute.h"

namespace platform {

// The way printerSendCard would send a card to this printer, from what it says of itself now.
CardRoute cardRouteOfPrinter(const std::string& name);

// The card as one document of one page drawn through GDI on this printer, as printerSendCard sends it
// to a printer that takes no RAW text; printerRefusalReason() has the printer's words on a failure.
PrinterStatus drawCardOnPrinter(const std::string& name, std::string_view card, std::string_view title);

} // namespace platform
