// Draws the README's pictures: runs a program in a pseudo-terminal, types a scene's keys, and
// writes the screen it ends on as an SVG of coloured character cells.
//
//   screenshot chart build/vorlanx docs/trajectory-chart.svg
//   screenshot tie build/ties docs/tie-dialog.svg examples
#include "docs/cellsvg.h"
#include "testsupport/pty_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Wait until the screen shows `waitFor`, then type `keys`.
struct Step {
    std::string_view waitFor;
    std::string_view keys;
};

struct Scene {
    std::string_view name;
    std::string_view title;
    const Step* steps;
    std::size_t stepCount;
    std::string_view finalText; // the screen to picture shows this
    std::string_view leaveKeys; // typed after the picture, to end the program
};

// The worked example: .308 inch, 150 grains, "Other", coefficient .4, 2900 ft/s, sight 1.5 in,
// zero 200 yards, target 300 yards.
constexpr Step chartSteps[] = {
    {"Do you need instructions", "n\r"}, {"CARTRIDGE", "30-06\r"},
    {"BULLET WEIGHT", "150\r"},          {"BULLET DIAMETER", ".308\r"},
    {"MUZZLE VELOCITY", "2900\r"},       {"HEIGHT of SIGHT", "1.5\r"},
    {"ZERO RANGE", "200\r"},             {"TARGET RANGE", "300\r"},
    {"8) Other", "8\r"},                 {"PLEASE FURNISH", ".4\r"},
};

// The first tie of the example list, with one score typed.
constexpr Step tieSteps[] = {
    {"alternatives:", "31\r"},
};

constexpr Scene scenes[] = {
    {"chart", "vorlanx: the trajectory chart of the worked example", chartSteps, std::size(chartSteps),
     "Do you need a printed Ammo Box Data Insert", "n\rn\r"},
    {"tie", "ties: a tie dialog", tieSteps, std::size(tieSteps), ":     31", "\x03"},
};

const Scene* sceneNamed(std::string_view name) {
    for (const auto& scene : scenes)
        if (scene.name == name) return &scene;
    return nullptr;
}

cellsvg::Screen screenOf(const testsupport::PtySession& term) {
    cellsvg::Screen screen;
    screen.rows = term.rows();
    screen.cols = term.cols();
    for (int row = 0; row < screen.rows; ++row)
        for (int col = 0; col < screen.cols; ++col)
            screen.cells.push_back({term.glyph(row, col), term.foreground(row, col), term.background(row, col)});
    if (term.cursorVisible()) {
        screen.cursorRow = term.cursorRow();
        screen.cursorCol = term.cursorCol();
    }
    return screen;
}

// The tie tool works on the files in its folder, so it runs on copies of the examples.
std::string folderWithExamples(const std::string& examples) {
    char pattern[] = "/tmp/screenshot-XXXXXX";
    if (!mkdtemp(pattern)) return "";
    for (const char* name : {"RESULT.TXT", "RULES.TIE"})
        std::filesystem::copy_file(std::filesystem::path(examples) / name, std::filesystem::path(pattern) / name);
    return pattern;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "screenshot: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return fail("usage: screenshot chart|tie PROGRAM OUTPUT.svg [EXAMPLES-FOLDER]");
    const Scene* scene = sceneNamed(argv[1]);
    if (!scene) return fail(std::string("no scene named ") + argv[1]);

    testsupport::PtyOptions options;
    std::string folder;
    if (argc > 4) {
        folder = folderWithExamples(argv[4]);
        if (folder.empty()) return fail("cannot make a folder for the examples");
        options.workDir = folder;
    }
    // The program starts in the scene's folder, so a relative path would no longer lead to it.
    std::string program = std::filesystem::absolute(argv[2]).string();
    testsupport::PtySession term;
    if (!term.start(program, {}, options)) return fail(std::string("cannot start ") + argv[2]);
    for (std::size_t i = 0; i < scene->stepCount; ++i) {
        const Step& step = scene->steps[i];
        if (!term.waitForText(step.waitFor)) return fail("the screen never showed \"" + std::string(step.waitFor) + "\":\n" + term.screenText());
        term.send(step.keys);
    }
    if (!term.waitForText(scene->finalText)) return fail("the screen never showed \"" + std::string(scene->finalText) + "\":\n" + term.screenText());
    term.pump(300); // let the last echo and cursor move arrive

    std::string svg = cellsvg::renderSvg(screenOf(term), std::string(scene->title));
    term.send(scene->leaveKeys);
    term.waitExit();
    if (!folder.empty()) std::filesystem::remove_all(folder);

    std::ofstream out(argv[3], std::ios::binary);
    out << svg;
    if (!out.flush()) return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
