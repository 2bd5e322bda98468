#include "testsupport/tmux_pane.h"

#include <sys/wait.h>

#include "testsupport/poll.h"
#include "testsupport/pty_session.h"
#include "testsupport/utf8.h"

namespace testsupport {

namespace {

// SGR's colour order (red, green, blue) back to the PC's (blue, green, red).
constexpr int pcOfSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
};

void applySgr(Pen& pen, std::string_view parameters) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : 0);
    for (int v : values) {
        if (v == 0) pen = Pen{};
        else if (v == 1) pen.bold = true;
        else if (v == 22) pen.bold = false;
        else if (v == 5) pen.blink = true;
        else if (v == 25) pen.blink = false;
        else if (v >= 30 && v <= 37) pen.foreground = pcOfSgr[v - 30];
        else if (v >= 90 && v <= 97) pen.foreground = pcOfSgr[v - 90] + 8;
        else if (v == 39) pen.foreground = -1;
        else if (v >= 40 && v <= 47) pen.background = pcOfSgr[v - 40];
        else if (v >= 100 && v <= 107) pen.background = pcOfSgr[v - 100] + 8;
        else if (v == 49) pen.background = -1;
    }
}

// One UTF-8 character from text at `at`, which moves past it.
char32_t decodeUtf8(std::string_view text, std::size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0 && at < text.size(); --more) code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return code;
}

std::string describe(const PaneCell& cell) {
    return "'" + utf8Of(cell.glyph) + "' fg " + std::to_string(cell.foreground) + " bg " +
           std::to_string(cell.background) + (cell.blink ? " blink" : "");
}

} // namespace

PaneScreen paneScreenOf(std::string_view captured, int rows, int cols) {
    PaneScreen screen;
    screen.rows.assign(static_cast<std::size_t>(rows), std::vector<PaneCell>(static_cast<std::size_t>(cols)));
    Pen pen;
    int row = 0;
    int col = 0;
    for (std::size_t at = 0; at < captured.size() && row < rows;) {
        const char c = captured[at];
        if (c == '\x1b' && at + 1 < captured.size() && captured[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
            if (end < captured.size() && captured[end] == 'm') applySgr(pen, captured.substr(at + 2, end - at - 2));
            at = end + 1;
            continue;
        }
        if (c == '\n') {
            ++row;
            col = 0;
            ++at;
            continue;
        }
        const char32_t glyph = decodeUtf8(captured, at);
        if (col < cols) {
            // Bold is how a terminal may show the bright colours.
            const int foreground = pen.bold && pen.foreground >= 0 && pen.foreground < 8 ? pen.foreground + 8 : pen.foreground;
            screen.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = {glyph, foreground, pen.background, pen.blink};
        }
        ++col;
    }
    return screen;
}

std::string PaneScreen::firstDifference(const PaneScreen& other) const {
    if (rows.size() != other.rows.size()) return "the screens have different sizes";
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t col = 0; col < rows[row].size() && col < other.rows[row].size(); ++col)
            if (!(rows[row][col] == other.rows[row][col]))
                return "row " + std::to_string(row) + ", column " + std::to_string(col) + ": " + describe(rows[row][col]) +
                       " against " + describe(other.rows[row][col]);
    return {};
}

TmuxPane::TmuxPane(int rowCount, int colCount) : rows(rowCount), cols(colCount), folder("tmux_pane", "/tmp") {
    socket = (folder.path / "sock").string();
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

std::string TmuxPane::tmux(std::vector<std::string> words, int* status) {
    // Run from inside someone's tmux, the test's server is still its own.
    words.insert(words.begin(), {"-u", "TMUX", "tmux", "-S", socket, "-f", "/dev/null"});
    DetachedRun run = runWithoutTerminal("/usr/bin/env", words, 30000);
    if (status != nullptr) *status = run.finished && WIFEXITED(run.waitStatus) ? WEXITSTATUS(run.waitStatus) : -1;
    return run.out;
}

bool TmuxPane::start(const std::string& command, const std::string& workDir) {
    // Wine's console leaves the terminal's signal keys on: a Ctrl+C typed is SIGINT to all in the pane,
    // which Wine hands the program as the console's Ctrl+C event. The pane's shell outlives it (a trap,
    // not an ignore, which the program would inherit). The pane stays with a sleep rather than a read
    // of its terminal: Wine leaves the terminal non-blocking, and a read then fails at once.
    const std::string line =
        "trap : INT; cd '" + workDir + "' && " + command + "; echo \"END $?\"; exec sleep 100000";
    int status = -1;
    tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(cols), "-y", std::to_string(rows), "sh", "-c", line}, &status);
    return status == 0;
}

// -J keeps the blanks at the rows' ends, which the prompts end in.
std::string TmuxPane::screenText() { return tmux({"capture-pane", "-p", "-J", "-t", "t"}); }

bool TmuxPane::waitForText(std::string_view text, int timeoutMs) {
    // A blank at a row's end is only there for tmux when it was written: Wine's console draws a row
    // only up to its last glyph, so the blanks a text ends in are not looked for.
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return pollFor([&] { return screenText().find(text) != std::string::npos; }, timeoutMs);
}

void TmuxPane::send(std::string_view bytes) { tmux({"send-keys", "-t", "t", "-l", std::string(bytes)}); }

void TmuxPane::sendKey(const std::string& tmuxKeyName) { tmux({"send-keys", "-t", "t", tmuxKeyName}); }

bool TmuxPane::paste(std::string_view text) {
    const std::string file = folder.at("paste.txt");
    if (!writeFile(file, text)) return false;
    int loaded = -1;
    int pasted = -1;
    tmux({"load-buffer", "-b", "pasted", file}, &loaded);
    tmux({"paste-buffer", "-r", "-b", "pasted", "-t", "t"}, &pasted);
    return loaded == 0 && pasted == 0;
}

PaneScreen TmuxPane::cells() { return paneScreenOf(tmux({"capture-pane", "-p", "-e", "-t", "t"}), rows, cols); }

bool TmuxPane::waitForExit(int timeoutMs) { return pollFor([&] { return exitStatus() >= 0; }, timeoutMs); }

int TmuxPane::exitStatus() {
    const std::string text = screenText();
    const std::size_t end = text.rfind("END ");
    if (end == std::string::npos) return -1;
    int status = 0;
    bool any = false;
    for (std::size_t at = end + 4; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        status = status * 10 + (text[at] - '0');
        any = true;
    }
    return any ? status : -1;
}

} // namespace testsupport
