// Screens as text for the tests' comparisons: codes as they are, glyphs from platform's one table.
#include "testsupport/screentext.h"

#include <vector>

#include "platform/cp437.h"

namespace testsupport {

namespace {

// The codes as script::rowOf gives them, read from the cells here so that the library needs only
// platform's core: the real-backend tests link it too, and the two backends must not meet in one link.
std::string rowCodes(const platform::Screen& screen, int row) {
    std::string text(platform::screenCols, ' ');
    for (int col = 0; col < platform::screenCols; ++col) text[col] = static_cast<char>(screen.cells[row][col].code);
    return text;
}

} // namespace

std::string rowUtf8(const platform::Screen& screen, int row) {
    std::string shown;
    for (int col = 0; col < platform::screenCols; ++col) shown += platform::cp437Utf8(screen.cells[row][col].code);
    return shown;
}

std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string screenText(const platform::Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < platform::screenRows; ++row) rows.push_back(withoutTrailingBlanks(rowCodes(screen, row)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string joined;
    for (std::size_t at = 0; at < rows.size(); ++at) joined += (at ? "\n" : "") + rows[at];
    return joined;
}

int lastRowWith(const platform::Screen& screen, std::string_view text) {
    for (int row = platform::screenRows - 1; row >= 0; --row)
        if (rowCodes(screen, row).find(text) != std::string::npos) return row;
    return -1;
}

} // namespace testsupport
