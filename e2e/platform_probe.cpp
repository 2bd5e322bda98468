// A tiny program on the real terminal backend for the end-to-end tests: a few coloured cells and
// glyphs, typed characters echoed like an entry, every key's code on the bottom row. Control keys
// pick the way out: Ctrl+Q endProgram(0), Ctrl+X return from main, Ctrl+C "*Break*" and
// endProgram(2), Ctrl+K abort(); Ctrl+G rings the bell, Ctrl+D throws typed keys away.
// With the argument "echo" the bottom row stays still ("ECHO"), so only the echo reaches the terminal.
// With "onedescriptor" the process may open only one more descriptor, so the start gets the terminal
// but not its wake-up pipe; a start that fails names on standard error every descriptor it left open.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

constexpr std::uint8_t entryAttr = platform::makeAttr(0, 7);

void putText(int row, int col, const char* text, std::uint8_t attr) {
    for (; *text && col < platform::screenCols; ++text, ++col)
        platform::screen.cells[row][col] = platform::Cell{static_cast<std::uint8_t>(*text), attr};
}

void drawHeader() {
    putText(0, 0, "PROBE", platform::makeAttr(7, 0));
    // Glyphs: control-code pictures, box drawing, accented letters and the two blank codes.
    const std::uint8_t glyphs[] = {1, 2, 3, 15, 26, 127, 176, 177, 178, 179, 196, 218, 191, 192, 217, 0, 255, 130, 225};
    int col = 0;
    for (std::uint8_t code : glyphs) platform::screen.cells[1][col++] = platform::Cell{code, platform::makeAttr(7, 0)};
    // Every foreground on a background one further on, then a blinking cell.
    for (int colour = 0; colour < 16; ++colour)
        platform::screen.cells[2][colour] =
            platform::Cell{static_cast<std::uint8_t>('A' + colour), platform::makeAttr(colour, (colour + 1) % 8)};
    platform::screen.cells[2][16] = platform::Cell{'B', platform::makeAttr(14, 1, true)};
    platform::setScrollArea(4, 22);
    platform::setCursor(4, 0);
}

void showKey(int key, long count) {
    char line[40];
    std::snprintf(line, sizeof line, "KEY %-5d COUNT %-7ld", key, count);
    putText(24, 0, line, platform::makeAttr(7, 0));
}

constexpr int descriptorsLooked = 64;

std::vector<bool> openDescriptors() {
    std::vector<bool> open(descriptorsLooked);
    for (int fd = 0; fd < descriptorsLooked; ++fd) open[static_cast<std::size_t>(fd)] = ::fcntl(fd, F_GETFD) != -1;
    return open;
}

// Room for one descriptor more than are open now: the limit just above the lowest free one.
void allowOneMoreDescriptor() {
    std::vector<bool> open = openDescriptors();
    int lowestFree = 0;
    while (lowestFree < descriptorsLooked && open[static_cast<std::size_t>(lowestFree)]) ++lowestFree;
    rlimit limit{static_cast<rlim_t>(lowestFree + 1), static_cast<rlim_t>(lowestFree + 1)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void reportLeftOpen(const std::vector<bool>& before) {
    std::vector<bool> after = openDescriptors();
    for (int fd = 0; fd < descriptorsLooked; ++fd)
        if (after[static_cast<std::size_t>(fd)] && !before[static_cast<std::size_t>(fd)])
            std::fprintf(stderr, "platform_probe: descriptor %d left open\n", fd);
}

} // namespace

int main(int argc, char** argv) {
    bool quiet = argc > 1 && std::strcmp(argv[1], "echo") == 0;
    if (argc > 1 && std::strcmp(argv[1], "onedescriptor") == 0) allowOneMoreDescriptor();
    const std::vector<bool> openBefore = openDescriptors();
    if (!platform::startTerminal()) {
        reportLeftOpen(openBefore);
        return 1;
    }
    platform::resetScreen();
    drawHeader();
    if (quiet)
        putText(24, 0, "ECHO", platform::makeAttr(7, 0));
    else
        showKey(0, 0);
    long count = 0;
    for (;;) {
        int key = platform::waitKey();
        ++count;
        if (!quiet) showKey(key, count);
        switch (key) {
        case 17: platform::endProgram(0);
        case 24: return 0;
        case keys::ctrlC:
            for (const char* text = "*Break*"; *text; ++text) platform::putGlyph(static_cast<std::uint8_t>(*text), entryAttr);
            platform::endProgram(2);
        case 11: std::abort();
        case 7: platform::ringBell(); break;
        case 4: platform::discardTypedKeys(); break;
        case keys::enter: platform::lineEnd(entryAttr); break;
        default:
            if (!keys::isExtended(key) && key >= 32) platform::putGlyph(static_cast<std::uint8_t>(key), entryAttr);
        }
    }
}
