// The terminal's terminfo entry, read only for facts: cursor placement, line-drawing set, erase.
#pragma once
#include <string>

namespace platform {

struct TerminalFacts {
    bool described = false;        // the terminfo database has an entry for the type
    bool placesCursor = false;     // cup
    std::string lineDrawingPairs;  // acsc: the VT100 line-drawing character, then the terminal's own
    std::string enterLineDrawing;  // smacs
    std::string leaveLineDrawing;  // rmacs
    std::string setUpLineDrawing;  // enacs: makes the line-drawing set the one smacs switches to
    bool erasesInBackground = false; // bce: an erase takes the current background colour
};

// The facts for a terminal type (TERM's value); an unknown type gives described == false.
TerminalFacts readTerminalFacts(const char* type);

} // namespace platform
