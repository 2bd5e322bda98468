// The load card on a Windows printer, in the parts that need no Windows: which way a printer takes it
// (RAW bytes through the spooler, or drawn on a page through GDI), from what the printer's print
// processor and driver say of themselves, and the card's lines as the UTF-16 text a page shows.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CardRoute { raw, gdi };

// What a printer says of itself, as the spooler gives it.
struct PrinterFacts {
    // The datatypes its print processor lists (EnumPrintProcessorDatatypes), or nothing when the
    // processor gives no list.
    std::optional<std::vector<std::string>> processorDatatypes;
    std::string defaultDatatype;   // the printer's own datatype (PRINTER_INFO_2 pDatatype); may be empty
    unsigned driverVersion = 3;    // cVersion of its driver: 4 is a v4 driver, which takes XPS only
    unsigned driverAttributes = 0; // dwPrinterDriverAttributes of its driver (DRIVER_INFO_8)
};

// The bit of dwPrinterDriverAttributes that marks an XPS driver (PRINTER_DRIVER_XPS).
inline constexpr unsigned printerDriverXps = 0x2;

// RAW when the printer's processor takes the "RAW" datatype and its driver is no XPS driver, else GDI.
// A processor that lists nothing is taken at the printer's own datatype; a printer that says nothing
// of either takes RAW, as the spooler's printers always have.
CardRoute cardRouteOf(const PrinterFacts& facts);

// The card's code page 437 bytes as the lines of a page, each as UTF-16 with every code's own glyph:
// CR LF, a lone CR or LF and a form feed each end a line; a backspace lets the next character take
// the place of the one before (a page cannot strike one glyph over another). The line the last end leaves open is kept
// only when something is on it.
std::vector<std::u16string> cardLinesOf(std::string_view card);

} // namespace platform
