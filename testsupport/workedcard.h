// Test support: the calculator's worked example as its load card reaches the printer, for the tests
// of every layer and the printing benchmark.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Each line followed by CR LF, as the printer channel ends its lines.
inline std::string printedLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// The card of the worked example (30-06, .308 inch, 150 grains, 2900 ft/s, zero at 200 yards) with
// the details "No. 210", "Federal", "H335", "26.7", "FMJ" and "Sierra": its terminal velocity and the
// end of its notes line change with the target ("2245" and "  7.4 inch Drop  at 300 yards." at 300).
inline std::string workedCard(std::string_view terminalVelocity, std::string_view notesEnd) {
    const std::string rule(80, '_');
    return printedLines({rule,
                         "",
                         "",
                         "                    CARTRIDGE 30-06",
                         "",
                         "LOAD = 26.7  grains of H335",
                         "BULLET = 150 grain FMJ by Sierra",
                         "PRIMER = No. 210 by Federal",
                         "MUZZLE VELOCITY =  2900 feet / second",
                         "TERMINAL VELOCITY = " + std::string(terminalVelocity) + " feet / second",
                         "",
                         "Notes:",
                         "    With ZERO at 200 yards expect a " + std::string(notesEnd),
                         "",
                         "",
                         "",
                         "",
                         "",
                         "",
                         rule,
                         ""});
}

} // namespace testsupport
