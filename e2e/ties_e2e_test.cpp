// The tie tool on a real terminal: a whole run through a pty, from defining the criteria to the
// finished list, with the files checked byte for byte afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/tiesdialog.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;
using Folder = testsupport::ScratchFolder;
namespace dialog = testsupport::tiesdialog;

TEST(TiesOnATerminal, DefinesTwoCriteriaResolvesATieAndLeavesFinishedOnScreen) {
    Folder folder;
    const std::string list = "Club final\r\n"
                             "  1 Anna Berg          596\r\n"
                             "  2 Tom Hale           594\r\n"
                             "  2 Mia Kross          594\r\n"
                             "  4 Leo Brandt         591\r\n"
                             "\r\n";
    writeFile(folder.path / "RESULT.TXT", list);

    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    ASSERT_TRUE(term.start(E2E_BUILD_DIR "/ties", {}, options));
    ASSERT_TRUE(term.waitForText("Can't find the file RULES.TIE")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::defineCriteria(term, {{"Inner tens ___", 'h'}, {"Last series ___", 'l'}}));
    ASSERT_NO_FATAL_FAILURE(dialog::saveCriteria(term, 2, 2, "final 2026"));
    ASSERT_TRUE(term.waitForText("Data entry for criterion 1: Inner tens ___")) << term.screenText();
    ASSERT_TRUE(term.waitForText("alternatives: a number, up/down, next Tie, next Criterion, Accept tie"));
    EXPECT_TRUE(term.contains("Criterion # 1: (h) Inner tens ___"));
    EXPECT_TRUE(term.contains("Criterion # 2: (l) Last series ___"));
    // The typing cursor stands in the field of Tom's row.
    const int tomRow = dialog::rowWith(term, "  2 Tom Hale           594:      0");
    ASSERT_GE(tomRow, 0) << term.screenText();
    EXPECT_TRUE(term.waitUntil([&] { return term.cursorRow() == tomRow && term.cursorCol() == dialog::scoreColumn; }));
    dialog::typeScoresAndAccept(term, {"30", "31"});
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    EXPECT_EQ(term.termiosChanges(), "");
    // The last screen stays on the terminal after the end.
    EXPECT_TRUE(term.contains("Finished.  New file is RESULT.FIN")) << term.screenText();
    EXPECT_TRUE(term.contains("next Tie:"));

    EXPECT_EQ(readFile(folder.path / "RESULT.TXT"), list);
    EXPECT_EQ(readFile(folder.path / "RULES.TIE"),
              "Parameters: final 2026\r\n#1:h:Inner tens ___\r\n#2:l:Last series ___\r\n#0:\r\n");
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), "Club final\r\n"
                                                    "  1 Anna Berg          596\r\n"
                                                    "  2 Mia Kross          594 Inner tens  31\r\n"
                                                    "  3 Tom Hale           594 Inner tens  30\r\n"
                                                    "  4 Leo Brandt         591\r\n"
                                                    "\r\n");
}

// Lines ended in CR LF, as a paste brings them: the parameters line and each score take one Enter
// each, so the first score goes to the tie's first entry and every next one to the entry below.
TEST(TiesOnATerminal, CrLfLineEndsAreOneEnterEach) {
    Folder folder;
    writeFile(folder.path / "RESULT.TXT", "Club final\r\n"
                                          "  1 Anna Berg          596\r\n"
                                          "  2 Tom Hale           594\r\n"
                                          "  2 Mia Kross          594\r\n"
                                          "  2 Eva Lind           594\r\n"
                                          "  5 Leo Brandt         591\r\n"
                                          "\r\n");
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    ASSERT_TRUE(term.start(E2E_BUILD_DIR "/ties", {}, options));
    ASSERT_TRUE(term.waitForText("Can't find the file RULES.TIE")) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::defineCriteria(term, {{"Inner tens ___", 'h'}}));
    ASSERT_NO_FATAL_FAILURE(dialog::saveCriteria(term, 1, 1, "final 2026", "\r\n"));
    ASSERT_NO_FATAL_FAILURE(dialog::waitForScoreField(term, "Data entry for criterion 1: Inner tens ___"));
    term.send("30\r\n31\r\n");
    dialog::acceptTie(term);
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    const std::string finished = readFile(folder.path / "RESULT.FIN");
    const std::size_t mia = finished.find("  2 Mia Kross          594 Inner tens  31\r\n");
    const std::size_t tom = finished.find("  3 Tom Hale           594 Inner tens  30\r\n");
    const std::size_t eva = finished.find("Eva Lind");
    ASSERT_NE(mia, std::string::npos) << finished;
    ASSERT_NE(tom, std::string::npos) << finished;
    EXPECT_LT(mia, tom) << finished;
    EXPECT_LT(tom, eva) << finished;
    EXPECT_EQ(readFile(folder.path / "RULES.TIE"), "Parameters: final 2026\r\n#1:h:Inner tens ___\r\n#0:\r\n");
}

// A tie of 25 on a real terminal: twenty rows, the window moving one entry at a time under the
// cursor, each score staying on its entry's row, and the whole tie ranked as one group.
TEST(TiesOnATerminal, ATieOf25ScrollsThroughTwentyRows) {
    Folder folder;
    std::string list;
    for (int member = 0; member < 25; ++member) list += "  1 Member " + std::to_string(member) + "\r\n";
    writeFile(folder.path / "RESULT.TXT", list);
    writeFile(folder.path / "RULES.TIE", "Parameters: \r\n#1:h:Hits ___\r\n#0:\r\n");
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    ASSERT_TRUE(term.start(E2E_BUILD_DIR "/ties", {}, options));
    ASSERT_TRUE(term.waitForText("alternatives: a number")) << term.screenText();
    auto rowOf = [&](const std::string& text) { return dialog::rowWith(term, text); };
    const int alternatives = rowOf("alternatives: a number");
    EXPECT_EQ(rowOf("  1 Member 0:"), alternatives - 21);
    EXPECT_EQ(rowOf("  1 Member 20:"), -1);
    // A score for each of the first 21, each followed by Enter: the 21st comes up on the last row.
    for (int member = 0; member < 21; ++member) term.send(std::to_string(member + 1) + "\r");
    ASSERT_TRUE(term.waitForText("  1 Member 21:      0")) << term.screenText();
    EXPECT_EQ(rowOf("  1 Member 21:      0"), alternatives - 2);
    EXPECT_EQ(rowOf("  1 Member 2:      3"), alternatives - 21) << term.screenText();
    EXPECT_EQ(rowOf("  1 Member 20:     21"), alternatives - 3) << term.screenText();
    EXPECT_EQ(rowOf("  1 Member 1:"), -1);
    EXPECT_TRUE(term.waitUntil([&] { return term.cursorRow() == alternatives - 2 && term.cursorCol() == dialog::scoreColumn; }));
    dialog::acceptTie(term);
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    auto threeWide = [](int number) {
        std::string digits = std::to_string(number);
        return std::string(3 - digits.size(), ' ') + digits;
    };
    std::string finished;
    for (int member = 20; member >= 0; --member)
        finished += threeWide(21 - member) + " Member " + std::to_string(member) + " Hits " + threeWide(member + 1) + "\r\n";
    for (int member = 21; member < 25; ++member) finished += " 22 Member " + std::to_string(member) + " Hits   0\r\n";
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), finished);
}

// Alt+T and Alt+A, as a terminal sends them (Esc and the letter in one write), are the PC's extended
// keys, not t and a: they end the score being typed, as any key without a meaning does, and neither
// settles nor accepts the tie. A paste of scores with the terminal's paste marks and tmux's CR CR line
// ends then gives one Enter per line, as in the calculator: the two programs share the decoder.
TEST(TiesOnATerminal, AltLettersNeverActAsTheLettersAndAPasteFillsOneRowPerLine) {
    Folder folder;
    writeFile(folder.path / "RESULT.TXT", "  1 Anna Berg          596\r\n"
                                          "  1 Tom Hale           596\r\n"
                                          "  1 Mia Kross          596\r\n");
    writeFile(folder.path / "RULES.TIE", "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n");
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    ASSERT_TRUE(term.start(E2E_BUILD_DIR "/ties", {}, options));
    ASSERT_NO_FATAL_FAILURE(dialog::waitForScoreField(term, "Data entry for criterion 1: Inner tens ___"));
    ASSERT_TRUE(term.waitIdle());
    const std::uint64_t readBefore = term.bytesReadByProgram();
    term.send("12");
    term.send("\x1bt");
    term.send("\x1b" "a");
    term.send("\x1bT");
    ASSERT_TRUE(term.waitIdle(readBefore + 2 + 6));
    EXPECT_FALSE(term.contains("next Tie:")) << term.screenText();
    EXPECT_FALSE(term.contains("tie Accepted")) << term.screenText();
    EXPECT_TRUE(term.running());
    // The paste's first line end takes the cursor from Anna's row, with the 12 the Alt key ended.
    term.send("\x1b[200~\r\r30\r\r31\r\r\x1b[201~");
    ASSERT_TRUE(term.waitForText("  1 Anna Berg          596:     12")) << term.screenText();
    ASSERT_TRUE(term.waitForText("  1 Tom Hale           596:     30")) << term.screenText();
    ASSERT_TRUE(term.waitForText("  1 Mia Kross          596:     31")) << term.screenText();
    dialog::acceptTie(term);
    ASSERT_NO_FATAL_FAILURE(dialog::expectFinished(term));
    EXPECT_EQ(readFile(folder.path / "RESULT.FIN"), "  1 Mia Kross          596 Inner tens  31\r\n"
                                                    "  2 Tom Hale           596 Inner tens  30\r\n"
                                                    "  3 Anna Berg          596 Inner tens  12\r\n");
}

} // namespace
