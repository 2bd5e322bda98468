// Typing into the calculator's entries on a real terminal: the texts an entry took on the pass before
// come back with Up, and a UTF-8 terminal's letters with combining marks arrive as the PC's characters,
// on the screen and on the card; a character the PC lacks is refused with the bell.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testsupport/pty_session.h"
#include "testsupport/calculatordialog.h"
#include "testsupport/scratchfolder.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";

struct EntryTest : ::testing::Test {
    testsupport::PtySession term;
    testsupport::ScratchFolder scratch;

    // The calculator in a UTF-8 terminal, its card kept in a file of the scratch folder.
    void startAtDataEntry() {
        testsupport::PtyOptions options;
        options.env = {"LC_ALL=C.UTF-8"};
        ASSERT_TRUE(term.start(vorlanx, {"-P", scratch.at("card.txt")}, options));
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    }

    // The row of the calculator's row 1 to 25 as the terminal shows it.
    std::string row(int calculatorRow) const { return term.rowText(calculatorRow - 1); }

    // Waits until a new pass has cleared the data-entry screen down to its first prompt.
    bool waitForFreshScreen() {
        return term.waitUntil([&] {
            return row(1).find(std::string(dialog::cartridgePrompt)) != std::string::npos &&
                   row(1).find("30-06") == std::string::npos && row(2).find("BULLET") == std::string::npos;
        });
    }
};

// Working up a load: the second pass takes six values back with Up and Enter, the target range is
// edited from the one before, and the coefficient comes back too; no bell rings.
TEST_F(EntryTest, UpBringsBackTheValuesOfThePassBefore) {
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(term));
    term.send("N\r");
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(term, "Y"));
    ASSERT_TRUE(waitForFreshScreen()) << term.screenText();

    term.send(testsupport::keyUp);
    ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  30-06")) << term.screenText();
    EXPECT_EQ(term.cursorCol(), 45); // after the text brought back, ready to edit
    term.send(testsupport::keyEnter);
    for (int entry = 1; entry < 6; ++entry) {
        term.send(testsupport::keyUp);
        term.send(testsupport::keyEnter);
    }
    ASSERT_TRUE(term.waitForTextAt(3, 9, "ZERO RANGE      200  Yards")) << term.screenText();
    term.send(testsupport::keyUp);
    ASSERT_TRUE(term.waitForTextAt(3, 44, "TARGET RANGE     300")) << term.screenText();
    term.send(std::string(3, '\x7f') + "400\r");
    ASSERT_TRUE(term.waitForText(dialog::typeMenuLastChoice)) << term.screenText();
    term.send("8\r");
    ASSERT_TRUE(term.waitForText(dialog::coefficientPrompt)) << term.screenText();
    term.send(testsupport::keyUp);
    ASSERT_TRUE(term.waitForText(std::string(dialog::coefficientPrompt) + ".4")) << term.screenText();
    term.send(testsupport::keyEnter);
    ASSERT_TRUE(term.waitForText(dialog::insertQuestion)) << term.screenText();

    for (std::string_view shown : {"CARTRIDGE  30-06", "BULLET WEIGHT    150 Gr", "BULLET DIAMETER  .308 Inches",
                                   "MUZZLE VELOCITY 2900 Feet/Sec", "HEIGHT of SIGHT  1.5  Inches",
                                   "ZERO RANGE      200  Yards", "TARGET RANGE     400  Yards"})
        EXPECT_TRUE(term.contains(shown)) << shown << "\n" << term.screenText();
    EXPECT_FALSE(term.contains("Redo from start")) << term.screenText();
    EXPECT_EQ(term.bells(), 0);
    term.send("N\r");
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(term, "N"));
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
}

// e and a combining acute typed after it, in a read of its own, make the PC's é (130), shown on the
// screen and printed on the card; "×", which the PC lacks, rings the bell and is not taken.
TEST_F(EntryTest, AComposedAccentIsTheLetterOnScreenAndCardAndALackingCharacterRings) {
    ASSERT_NO_FATAL_FAILURE(startAtDataEntry());
    term.send("8");
    term.send("\xc3\x97"); // ×
    ASSERT_TRUE(term.waitUntil([&] { return term.bells() == 1; })) << term.screenText();
    term.send("57 Mause");
    term.send("\xcc\x81"); // U+0301 after the e
    ASSERT_TRUE(term.waitForTextAt(0, 29, "CARTRIDGE  857 Mausé")) << term.screenText();
    EXPECT_EQ(term.cursorCol(), 49);
    term.send(testsupport::keyEnter);
    ASSERT_NO_FATAL_FAILURE(dialog::enterWorkedExample(term, 1));
    ASSERT_NO_FATAL_FAILURE(dialog::furnishCoefficient(term));
    ASSERT_NO_FATAL_FAILURE(dialog::enterLoadDetails(term));
    term.send(" ");
    ASSERT_TRUE(term.waitForText(dialog::anotherBulletQuestion)) << term.screenText();
    const std::string card = testsupport::readFile(scratch.at("card.txt"));
    EXPECT_NE(card.find("                    CARTRIDGE 857 Maus\x82\r\n"), std::string::npos) << card;
    EXPECT_EQ(term.bells(), 1);
    term.send("N\r");
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
}

} // namespace
