// Test helpers for the calculator's screens: key scripts, and cells, texts and colours by row and column.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/script.h"
#include "testsupport/screentext.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

namespace vorlanx::testkit {

// The keys of one typed line, Enter included.
inline std::vector<int> typed(std::string_view text) { return script::keysOf(text) + std::vector<int>{13}; }

inline std::vector<int> typedLines(std::initializer_list<std::string_view> lines) {
    std::vector<int> keys;
    for (std::string_view line : lines) keys = keys + typed(line);
    return keys;
}

// The worked example's seven entries: .308 inch, 150 grains, 2900 fps, sight 1.5, zero 200.
inline std::vector<int> workedEntries(std::string_view targetRange) {
    return typedLines({"30-06", "150", ".308", "2900", "1.5", "200", targetRange});
}

// ...then "Other" from the 150-grain menu and the coefficient .4.
inline std::vector<int> workedPass(std::string_view targetRange) {
    return workedEntries(targetRange) + typedLines({"8", ".4"});
}

inline const platform::Cell& cellAt(const platform::Screen& screen, int row, int column) {
    return screen.cells[row - 1][column - 1];
}

inline std::string textAt(const platform::Screen& screen, int row, int column, std::size_t length) {
    return script::rowOf(screen, row - 1).substr(column - 1, length);
}

inline std::string rowAt(const platform::Screen& screen, int row) { return script::rowOf(screen, row - 1); }

inline bool colourAt(const platform::Screen& screen, int row, int column, int foreground, int background) {
    return cellAt(screen, row, column).attr == platform::makeAttr(foreground, background);
}

// The cursor as the calculator counts it.
inline std::pair<int, int> cursorOf(const platform::Screen& screen) {
    return {screen.cursorRow + 1, screen.cursorCol + 1};
}

// One pass of the main loop on these keys. A pass that ends by itself writes "@" where it left the
// cursor, in the colours it left current, so both can be checked.
inline script::Transcript runPass(const std::vector<int>& keys, const script::Options& options = {}) {
    return script::run(keys, [] {
        startConsole();
        calculateBullet();
        printText(Channel::screen, "@");
    }, options);
}

// The whole program on these keys.
inline script::Transcript runProgram(const std::vector<int>& keys, const script::Options& options = {}) {
    return script::run(keys, [] { runCalculator(); }, options);
}

// A row as UTF-8 with its trailing blanks removed, for comparing with drawn figures.
inline std::string shownRow(const platform::Screen& screen, int row) {
    return testsupport::withoutTrailingBlanks(testsupport::rowUtf8(screen, row - 1));
}

// True when some row of the screen shows this text.
inline bool screenShows(const platform::Screen& screen, std::string_view text) {
    return testsupport::lastRowWith(screen, text) >= 0;
}

} // namespace vorlanx::testkit
