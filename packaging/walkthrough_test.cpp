// The README's walk-through, key for key, on the example files: what it promises is what the tool
// writes.
#include "testsupport/pty_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testsupport/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) { return testsupport::readFile(path); }

// The finished list the README shows, with the files' CR LF line ends.
std::string expectedFinishedList() {
    const char* lines[] = {
        "Club championship 2026 - 300 m prone, 60 shots",
        "",
        "Rank Name              Club            Score",
        "  1 Anna Berg          Northfield        596",
        "  2 Tom Hale           Riverside         594 Inner tens  31",
        "  3 Mia Kross          Northfield        594 Inner tens  28",
        "  4 Leo Brandt         Eastgate          591",
        "  5 Ida Lund           Riverside         588",
        "",
        "Juniors",
        "  1 Eva Nagel          Riverside         580 Inner tens  27",
        "  2 Ben Fox            Northfield        580 Last series  98",
        "  3 Sam Ortiz          Eastgate          580 Last series  97",
        "  4 Lena Roth          Eastgate          574",
        "",
        "Results approved by the range officer.",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

struct Dialog {
    const char* shows; // the dialog's heading and one of its entries, to know it is up
    const char* entry;
    const char* keys;
};

TEST(ReadmeWalkthrough, SettlesTheExampleTiesAsTheReadmeShows) {
    testsupport::ScratchFolder scratch("walkthrough");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path folder = scratch.path;
    for (const char* name : {"RESULT.TXT", "RULES.TIE"})
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, folder / name);
    std::string resultList = contentsOf(folder / "RESULT.TXT");

    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    ASSERT_TRUE(term.start(TIES_PROGRAM, {}, options));
    const Dialog dialogs[] = {
        {"Data entry for criterion 1: Inner tens ___", "2 Mia Kross", "31\r28\rt"},
        {"Data entry for criterion 1: Inner tens ___", "1 Ben Fox", "25\r27\r25\rt"},
        {"Data entry for criterion 2: Last series ___", "2 Ben Fox", "97\r98\rt"},
    };
    for (const auto& dialog : dialogs) {
        ASSERT_TRUE(term.waitUntil([&] { return term.contains(dialog.shows) && term.contains(dialog.entry); }))
            << term.screenText();
        term.send(dialog.keys);
    }
    ASSERT_TRUE(term.waitForText("Finished.  New file is RESULT.FIN")) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();

    EXPECT_EQ(contentsOf(folder / "RESULT.FIN"), expectedFinishedList());
    EXPECT_EQ(contentsOf(folder / "RESULT.TXT"), resultList);
}

} // namespace
