// ncurses' low-level library (tinfo) only: the renderer sends its own sequences, so nothing here
// draws, and the entry is let go once the facts are copied out.
#include <curses.h>
#include <term.h>

#include "platform/terminfo.h"

namespace platform {

namespace {

// A capability's bytes without its padding ("$<2>"): delays for terminals of another age, which
// tputs would turn into waits and which no terminal of today needs.
std::string stringCapability(const char* name) {
    const char* value = ::tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string bytes;
    for (const char* at = value; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                at = end;
                continue;
            }
        }
        bytes += *at;
    }
    return bytes;
}

} // namespace

TerminalFacts readTerminalFacts(const char* type) {
    TerminalFacts facts;
    int result = 0;
    // Standard output may be anything (a file, /dev/null): the entry is read for its facts alone.
    if (::setupterm(type, -1, &result) != OK) return facts;
    facts.described = true;
    facts.placesCursor = !stringCapability("cup").empty();
    facts.lineDrawingPairs = stringCapability("acsc");
    facts.enterLineDrawing = stringCapability("smacs");
    facts.leaveLineDrawing = stringCapability("rmacs");
    facts.setUpLineDrawing = stringCapability("enacs");
    facts.erasesInBackground = ::tigetflag("bce") > 0;
    ::del_curterm(cur_term);
    return facts;
}

} // namespace platform
