// The README's walk-throughs, key for key: the tie tool's on the example files, and the
// calculator's table of what to type at each prompt, read from the README itself. What they
// promise is what the programs write.
#include "testsupport/pty_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// One row of the README's table: the prompt, in pieces where the README leaves a part out ("..."),
// and the keys typed there.
struct Prompt {
    std::vector<std::string> pieces;
    std::string keys;
};

// The text between the first pair of backticks of a table cell, or "" when there is none.
std::string inBackticks(const std::string& cell) {
    const std::size_t open = cell.find('`');
    const std::size_t close = open == std::string::npos ? open : cell.find('`', open + 1);
    return close == std::string::npos ? "" : cell.substr(open + 1, close - open - 1);
}

std::vector<Prompt> readmePrompts(const std::string& readme, const std::string& heading) {
    std::vector<Prompt> prompts;
    std::istringstream lines(readme.substr(readme.find(heading)));
    std::string line;
    std::getline(lines, line); // the heading itself
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        for (std::size_t at = 1, bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3)
            cells.push_back(line.substr(at, bar - at));
        if (cells.size() < 2) continue;
        Prompt prompt;
        const std::string asks = inBackticks(cells[0]);
        for (std::size_t at = 0;;) {
            const std::size_t gap = asks.find(" ... ", at);
            prompt.pieces.push_back(asks.substr(at, gap == std::string::npos ? gap : gap - at));
            if (gap == std::string::npos) break;
            at = gap + 5;
        }
        prompt.keys = cells[1] == "any key" ? " " : inBackticks(cells[1]);
        if (cells[1].find("↵") != std::string::npos) prompt.keys += '\r';
        prompts.push_back(prompt);
    }
    return prompts;
}

// The calculator's table, prompt by prompt, with the card kept in a file as the README says a desk
// without a printer can: the card's notes line is the one the README quotes.
TEST(ReadmeWalkthrough, TheCalculatorsTableTypedPromptByPromptGivesTheCardItQuotes) {
    const std::string readme = contentsOf(README);
    const std::string notes = "With ZERO at 200 yards expect a   7.4 inch Drop  at 300 yards.";
    ASSERT_NE(readme.find("The card reads \"" + notes + "\""), std::string::npos);
    const std::vector<Prompt> prompts = readmePrompts(readme, "## Walk-through: a chart and a load card");
    ASSERT_EQ(prompts.size(), 19u);

    testsupport::ScratchFolder scratch("walkthrough");
    ASSERT_FALSE(scratch.path.empty());
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = scratch.path.string();
    ASSERT_TRUE(term.start(VORLANX_PROGRAM, {"-P", "./card.txt"}, options));
    for (const Prompt& prompt : prompts) {
        ASSERT_TRUE(term.waitUntil([&] {
            for (const std::string& piece : prompt.pieces)
                if (!term.contains(piece)) return false;
            return true;
        })) << prompt.pieces.front() << "\n" << term.screenText();
        term.send(prompt.keys);
    }
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    const std::string card = contentsOf(scratch.path / "card.txt");
    EXPECT_NE(card.find("\r\n    " + notes + "\r\n"), std::string::npos) << card;
    EXPECT_NE(card.find("PRIMER = No. 210 by Federal\r\n"), std::string::npos) << card;
}

} // namespace
