// The real terminal on Windows: the process's console (Windows 10 1809 and later: conhost and Windows
// Terminal) with its VT output on, in UTF-8, drawn through the same renderer as a Unix terminal; keys
// read as console input records and turned into the bytes a terminal sends for them, so that the one
// key decoder serves both. A console that takes the VT mode but shows the sequences as text (Wine's)
// gets the same screen cell by cell through its buffer calls (consolecells_windows.cpp). Console
// control events (signals_windows.cpp) end the program from a thread of their own.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/consolecells_windows.h"
#include "platform/exitstatus.h"
#include "platform/keydecoder.h"
#include "platform/keys.h"
#include "platform/locale.h"
#include "platform/programname_windows.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminal_windows.h"
#include "platform/terminfo.h"

namespace {

// How long a cut-off sequence waits for its rest before it counts as what arrived (the decoder's
// rule); keys come whole from the console, so only a CR's LF and a letter's mark ever wait.
constexpr int escapeWaitMs = 40;

// The console's output modes the program draws with: VT sequences, and a line feed that only moves
// down (as a terminal's does in raw mode); without the wrap at the right edge, which some consoles
// (Wine's) take at once, not at the next glyph as a terminal does, and which scrolls the whole screen
// after a glyph in the bottom right cell. The renderer never counts on a wrap: after the last column
// it places the cursor anew.
constexpr DWORD drawingOutputMode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
// Its input modes: window size changes as events, and nothing of the console's own line editing,
// echo or Ctrl+C handling (Ctrl+C comes as the key it is, as in a Unix terminal's raw mode).
constexpr DWORD readingInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

constexpr char belowTheScreen[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
char restoreSequence[32] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

HANDLE consoleIn = INVALID_HANDLE_VALUE;
HANDLE consoleOut = INVALID_HANDLE_VALUE;
HANDLE programThread = nullptr; // the thread that runs the program, stopped by an end from elsewhere
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
UINT savedOutputCodePage = 0;
UINT savedInputCodePage = 0;
CONSOLE_CURSOR_INFO savedCursor{};
CONSOLE_SCREEN_BUFFER_INFO savedBuffer{};
volatile LONG consoleTaken = 0;
// The console takes the VT mode but shows the sequences as text (Wine's does): the screen goes to its
// cells through the buffer calls instead.
bool cellOutput = false;
int endRow = platform::screenRows; // where the end leaves the cursor; screenRows: below the screen
volatile LONG cleanupDone = 0;
void (*endCleanup)() = nullptr;
// Held while bytes go to the console and while it is given back: an end from the control handler's
// thread never cuts a drawing in two, nor restores under one.
SRWLOCK consoleLock = SRWLOCK_INIT; // ready before the start: an end may come before it

platform::Frame front;
std::string output;
std::vector<std::uint8_t> input; // the bytes the keys stand for, not yet decoded
platform::KeyDecoderState keyInput; // what the decoding of input carries from one record to the next
std::vector<int> typed;
std::size_t nextTyped = 0;
wchar_t pendingHighSurrogate = 0;
bool bellPending = false;
bool tooSmall = false;
bool noticeShown = false;
int windowRows = platform::screenRows;
int windowCols = platform::screenCols;

// Sends the bytes until they are all out or the console refuses them.
bool writeConsoleBytes(const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD done = 0;
        if (!::WriteFile(consoleOut, bytes, static_cast<DWORD>(size), &done, nullptr) || done == 0) return false;
        bytes += done;
        size -= done;
    }
    return true;
}

void runEndCleanup() {
    if (::InterlockedExchange(&cleanupDone, 1) != 0 || endCleanup == nullptr) return;
    endCleanup();
}

// Gives the console back as it was before the start: the reset and the cursor's place, then its
// modes, code pages and cursor. Once, however often it is called.
void restoreConsole() {
    if (::InterlockedExchange(&consoleTaken, 0) == 0) return;
    if (!cellOutput) {
        writeConsoleBytes(restoreSequence, std::strlen(restoreSequence));
    } else if (endRow >= platform::screenRows) {
        platform::consolecells::placeCursor(consoleOut, platform::screenRows - 1, savedBuffer.wAttributes);
        writeConsoleBytes("\r\n", 2);
    } else {
        platform::consolecells::placeCursor(consoleOut, endRow, savedBuffer.wAttributes);
    }
    ::SetConsoleCursorInfo(consoleOut, &savedCursor);
    ::SetConsoleTextAttribute(consoleOut, savedBuffer.wAttributes);
    ::SetConsoleMode(consoleIn, savedInputMode);
    ::SetConsoleMode(consoleOut, savedOutputMode);
    if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
    if (savedInputCodePage != 0) ::SetConsoleCP(savedInputCodePage);
}

void restoreConsoleNow() {
    ::AcquireSRWLockExclusive(&consoleLock);
    restoreConsole();
    ::ReleaseSRWLockExclusive(&consoleLock);
}

// As on the Unix terminal: the prompt after the end comes on the first row that nothing of the last
// screen stands on or below, and not above the cursor's line.
void placePromptAfterScreen() {
    int promptRow = platform::screen.cursorCol == 0 ? platform::screen.cursorRow : platform::screen.cursorRow + 1;
    for (int row = platform::screenRows - 1; row >= promptRow; --row) {
        bool holdsSomething = false;
        for (const platform::Cell& cell : platform::screen.cells[row]) {
            holdsSomething = holdsSomething || !platform::blankGlyph(cell.code) || platform::attrBackground(cell.attr) != 0;
        }
        if (holdsSomething) {
            promptRow = row + 1;
            break;
        }
    }
    endRow = promptRow;
    if (promptRow >= platform::screenRows)
        std::memcpy(restoreSequence, belowTheScreen, sizeof belowTheScreen);
    else
        std::snprintf(restoreSequence, sizeof restoreSequence, "\x1b[0m\x1b[?25h\x1b[%d;1H", promptRow + 1);
}

[[noreturn]] void consoleGone() {
    runEndCleanup();
    restoreConsoleNow();
    std::exit(platform::exitHangup);
}

void sendDrawing(bool endWhenGone = true) {
    if (output.empty()) return;
    ::AcquireSRWLockExclusive(&consoleLock);
    bool sent = consoleTaken == 0 || writeConsoleBytes(output.data(), output.size());
    ::ReleaseSRWLockExclusive(&consoleLock);
    if (!sent && endWhenGone) consoleGone();
}

// The window, not the buffer behind it: conhost keeps a scrollback buffer taller than the window.
void readWindowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(consoleOut, &info)) {
        windowRows = info.srWindow.Bottom - info.srWindow.Top + 1;
        windowCols = info.srWindow.Right - info.srWindow.Left + 1;
    }
    tooSmall = windowRows < platform::screenRows || windowCols < platform::screenCols;
}

// The too-small notice as plain lines, for the cell path: the renderer's notice after its clear.
std::string noticeText() {
    std::string notice;
    platform::renderTooSmall(front, program_invocation_short_name, windowRows, windowCols, notice);
    const std::size_t clear = notice.find("\x1b[J");
    return clear == std::string::npos ? notice : notice.substr(clear + 3);
}

void drawCells() {
    ::AcquireSRWLockExclusive(&consoleLock);
    if (consoleTaken != 0) {
        if (tooSmall && !noticeShown) platform::consolecells::drawNotice(consoleOut, front, noticeText(), savedBuffer.wAttributes);
        noticeShown = noticeShown || tooSmall;
        if (!tooSmall) platform::consolecells::drawScreen(consoleOut, front, platform::screen);
        if (!tooSmall && bellPending) writeConsoleBytes("\a", 1);
        bellPending = bellPending && tooSmall;
    }
    ::ReleaseSRWLockExclusive(&consoleLock);
}

void afterResize();

// conhost tells a change of its buffer, not always one of the window over it (a window made lower
// over a tall buffer): the window is looked at again before each drawing.
void followWindowSize() {
    const int rows = windowRows;
    const int cols = windowCols;
    readWindowSize();
    if (rows != windowRows || cols != windowCols) afterResize();
}

void draw() {
    followWindowSize();
    if (cellOutput) return drawCells();
    output.clear();
    if (tooSmall) {
        if (!noticeShown) platform::renderTooSmall(front, program_invocation_short_name, windowRows, windowCols, output);
        noticeShown = true;
    } else {
        platform::renderScreen(front, platform::screen, output);
        if (bellPending) output += '\a';
        bellPending = false;
    }
    sendDrawing();
}

void endOnBreakWhileTooSmall() {
    if (!tooSmall) return;
    for (std::size_t at = nextTyped; at < typed.size(); ++at)
        if (typed[at] == keys::ctrlC) platform::endProgram(platform::exitInterrupted);
}

void drawClosingScreen() {
    if (tooSmall) return;
    if (cellOutput) {
        ::AcquireSRWLockExclusive(&consoleLock);
        if (consoleTaken != 0) platform::consolecells::drawClosingScreen(consoleOut, front, platform::screen, savedBuffer.wAttributes);
        ::ReleaseSRWLockExclusive(&consoleLock);
        return;
    }
    output.clear();
    platform::renderClosingScreen(front, platform::screen, output);
    sendDrawing(false);
}

void afterResize() {
    readWindowSize();
    platform::invalidateFrame(front);
    noticeShown = false;
    endOnBreakWhileTooSmall();
}

// ---- keys: each console key record as the bytes an xterm sends for it ----

// The keys that carry no character, as the xterm sequence the decoder knows them by: CSI, then
// "1;<modifier>" or "<number>;<modifier>", then the final character.
struct NamedKey {
    WORD virtualKey;
    int number; // 1 for the letter forms (CSI 1;m A), else the number of CSI number;m ~
    char final;
};
constexpr NamedKey namedKeys[] = {
    {VK_UP, 1, 'A'},      {VK_DOWN, 1, 'B'},   {VK_RIGHT, 1, 'C'},  {VK_LEFT, 1, 'D'},    {VK_HOME, 1, 'H'},
    {VK_END, 1, 'F'},     {VK_INSERT, 2, '~'}, {VK_DELETE, 3, '~'}, {VK_PRIOR, 5, '~'},   {VK_NEXT, 6, '~'},
    {VK_F1, 1, 'P'},      {VK_F2, 1, 'Q'},     {VK_F3, 1, 'R'},     {VK_F4, 1, 'S'},      {VK_F5, 15, '~'},
    {VK_F6, 17, '~'},     {VK_F7, 18, '~'},    {VK_F8, 19, '~'},    {VK_F9, 20, '~'},     {VK_F10, 21, '~'},
    {VK_F11, 23, '~'},    {VK_F12, 24, '~'},
};

// xterm's modifier parameter: 1, plus 1 for Shift, 2 for Alt, 4 for Ctrl. AltGr is Right Alt with
// Left Ctrl and gives a character, so it never reaches this.
int modifierOf(DWORD state) {
    int bits = 0;
    if (state & SHIFT_PRESSED) bits |= 1;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) bits |= 2;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) bits |= 4;
    return 1 + bits;
}

void appendNamedKey(const NamedKey& key, DWORD state) {
    std::string sequence = "\x1b[";
    const int modifier = modifierOf(state);
    if (key.number != 1 || modifier != 1) sequence += std::to_string(key.number);
    if (modifier != 1) sequence += ";" + std::to_string(modifier);
    sequence += key.final;
    input.insert(input.end(), sequence.begin(), sequence.end());
}

void appendUtf8(char32_t code) {
    if (code < 0x80) {
        input.push_back(static_cast<std::uint8_t>(code));
    } else if (code < 0x800) {
        input.push_back(static_cast<std::uint8_t>(0xC0 | (code >> 6)));
        input.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        input.push_back(static_cast<std::uint8_t>(0xE0 | (code >> 12)));
        input.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        input.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    } else {
        input.push_back(static_cast<std::uint8_t>(0xF0 | (code >> 18)));
        input.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F)));
        input.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        input.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
}

// A UTF-16 unit of a typed or pasted character; a surrogate pair becomes one character.
void appendCharacter(wchar_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
        pendingHighSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (pendingHighSurrogate != 0)
            appendUtf8(0x10000 + ((static_cast<char32_t>(pendingHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
        pendingHighSurrogate = 0;
        return;
    }
    pendingHighSurrogate = 0;
    appendUtf8(unit);
}

void decodeInput(bool idle) {
    std::size_t used = platform::decodeKeys(keyInput, input, idle, typed);
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(used));
}

// The keys whose character a console may leave out of the record (Wine's does for Esc): the
// character they stand for.
struct ControlKey {
    WORD virtualKey;
    wchar_t character;
};
constexpr ControlKey controlKeys[] = {
    {VK_ESCAPE, 0x1B}, {VK_RETURN, '\r'}, {VK_BACK, 8}, {VK_TAB, 9},
};

wchar_t characterOf(const KEY_EVENT_RECORD& key) {
    if (key.uChar.UnicodeChar != 0) return key.uChar.UnicodeChar;
    for (const ControlKey& control : controlKeys)
        if (control.virtualKey == key.wVirtualKeyCode) return control.character;
    return 0;
}

void takeKeyRecord(const KEY_EVENT_RECORD& key) {
    const wchar_t character = characterOf(key);
    // A character composed with Alt and the numeric keypad comes when Alt is let go.
    const bool altComposed = !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && character != 0;
    if (!key.bKeyDown && !altComposed) return;
    const WORD repeats = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
    for (WORD count = 0; count < repeats; ++count) {
        const NamedKey* named = nullptr;
        for (const NamedKey& candidate : namedKeys)
            if (candidate.virtualKey == key.wVirtualKeyCode) named = &candidate;
        if (named != nullptr && !altComposed) {
            appendNamedKey(*named, key.dwControlKeyState);
        } else if (key.wVirtualKeyCode == VK_TAB && (key.dwControlKeyState & SHIFT_PRESSED)) {
            const char backTab[] = "\x1b[Z";
            input.insert(input.end(), backTab, backTab + 3);
        } else if (character != 0) {
            // Alt with a letter (not AltGr, which holds Ctrl too) goes as a terminal sends it, Esc
            // first, and so decodes as the PC's Alt key code for the letter, as on a Unix terminal.
            const DWORD state = key.dwControlKeyState;
            const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
            const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
            if (alt && !ctrl && !altComposed && keys::isLetter(character)) input.push_back(0x1B);
            appendCharacter(character);
            // Esc is a key here, never the start of a sequence: it is decoded at once.
            if (character == 0x1B) decodeInput(true);
        }
    }
}

// Reads every input record waiting, without waiting for more; false when there was none.
bool readInput() {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(consoleIn, &waiting)) consoleGone();
    if (waiting == 0) return false;
    INPUT_RECORD records[256];
    DWORD got = 0;
    if (!::ReadConsoleInputW(consoleIn, records, 256, &got)) consoleGone();
    for (DWORD at = 0; at < got; ++at) {
        if (records[at].EventType == KEY_EVENT) takeKeyRecord(records[at].Event.KeyEvent);
        if (records[at].EventType == WINDOW_BUFFER_SIZE_EVENT) afterResize();
    }
    decodeInput(false);
    endOnBreakWhileTooSmall();
    return got > 0;
}

bool keyWaiting() { return nextTyped < typed.size() && !tooSmall; }

int takeKey() {
    int key = typed[nextTyped++];
    if (nextTyped == typed.size()) {
        typed.clear();
        nextTyped = 0;
    }
    return key;
}

void atExit() {
    runEndCleanup();
    if (consoleTaken == 0) return;
    drawClosingScreen();
    restoreConsoleNow();
}

bool abandonStart(const char* why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    if (consoleIn != INVALID_HANDLE_VALUE) ::CloseHandle(consoleIn);
    if (consoleOut != INVALID_HANDLE_VALUE) ::CloseHandle(consoleOut);
    consoleIn = consoleOut = INVALID_HANDLE_VALUE;
    return false;
}

HANDLE openConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
}

} // namespace

namespace platform::realconsole {

void endFromOtherThread(int status) {
    ::AcquireSRWLockExclusive(&consoleLock);
    // Stopped where it is, as a signal stops it on Unix: the clean-up is written for that. SuspendThread
    // only asks; reading the thread's registers waits until it is stopped, so that a write it had under
    // way is done (or not begun) before the clean-up cuts the file back.
    if (programThread != nullptr && ::SuspendThread(programThread) != static_cast<DWORD>(-1)) {
        CONTEXT registers{};
        registers.ContextFlags = CONTEXT_CONTROL;
        ::GetThreadContext(programThread, &registers);
    }
    runEndCleanup();
    restoreConsole();
    // Nothing else of the process may run any more (no exit handlers on a half-stopped program).
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) ::Sleep(INFINITE);
}

void typeBreakKey() {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.uChar.UnicodeChar = static_cast<wchar_t>(keys::ctrlC);
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    ::WriteConsoleInputW(consoleIn, &record, 1, &written);
}

} // namespace platform::realconsole

namespace platform {

bool startTerminal() {
    consoleIn = openConsole(L"CONIN$");
    consoleOut = openConsole(L"CONOUT$");
    if (consoleIn == INVALID_HANDLE_VALUE || consoleOut == INVALID_HANDLE_VALUE ||
        !::GetConsoleMode(consoleIn, &savedInputMode) || !::GetConsoleMode(consoleOut, &savedOutputMode))
        return abandonStart("this program needs a console window (Windows Terminal or the console)");
    ::GetConsoleCursorInfo(consoleOut, &savedCursor);
    ::GetConsoleScreenBufferInfo(consoleOut, &savedBuffer);
    // A console that refuses VT output is older than Windows 10 1809: nothing of the screen would show.
    if (!::SetConsoleMode(consoleOut, (savedOutputMode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) | drawingOutputMode))
        return abandonStart("this console cannot show VT sequences; this program needs Windows 10 1809 or later");
    cellOutput = !platform::consolecells::parsesVt(consoleOut);
    if (cellOutput) ::SetConsoleMode(consoleOut, savedOutputMode);
    savedOutputCodePage = ::GetConsoleOutputCP();
    savedInputCodePage = ::GetConsoleCP();
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    ::SetConsoleMode(consoleIn, readingInputMode);
    ::InterlockedExchange(&consoleTaken, 1);
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &programThread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    platform::useLocaleCharset(platform::TerminalFacts{}, keyInput);
    platform::realconsole::installControlHandler();
    std::atexit(atExit);
    output.reserve(8192);
    readWindowSize();
    // As on a Unix terminal: what the console showed scrolls up, and the screen starts at the top left.
    if (!cellOutput) {
        output = "\x1b[" + std::to_string(windowRows) + ";1H" + std::string(static_cast<std::size_t>(windowRows), '\n');
        sendDrawing();
    }
    afterResize();
    return true;
}

int waitKey() {
    for (;;) {
        if (keyWaiting()) return takeKey();
        while (!keyWaiting() && readInput()) {
        }
        if (keyWaiting()) return takeKey();
        draw();
        const int timeout = platform::idleWaitMs(keyInput, input, escapeWaitMs);
        const DWORD ready = ::WaitForSingleObject(consoleIn, timeout < 0 ? INFINITE : static_cast<DWORD>(timeout));
        if (ready == WAIT_TIMEOUT) {
            decodeInput(true);
            continue;
        }
        if (ready != WAIT_OBJECT_0) consoleGone();
        readInput();
    }
}

void ringBell() { bellPending = true; }

bool breakKeyTyped() {
    while (readInput()) {
    }
    for (std::size_t at = nextTyped; at < typed.size(); ++at)
        if (typed[at] == keys::ctrlC) return true;
    return false;
}

void showScreen() { draw(); }

void discardTypedKeys() {
    showScreen();
    ::Sleep(100);
    // Window size changes stay: only the keys go.
    while (readInput()) {
    }
    input.clear();
    typed.clear();
    nextTyped = 0;
}

bool consoleIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) && ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void endProgram(int status) {
    if (consoleTaken != 0 && !tooSmall) {
        if (bellPending) {
            output = "\a";
            if (cellOutput) writeConsoleBytes("\a", 1);
            else sendDrawing(false);
        }
        drawClosingScreen();
        placePromptAfterScreen();
    }
    runEndCleanup();
    restoreConsoleNow();
    std::exit(status);
}

void setEndCleanup(void (*cleanup)()) { endCleanup = cleanup; }

} // namespace platform
