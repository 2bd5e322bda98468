#include "vorlanx/insert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "testsupport/workedcard.h"
#include "vorlanx/testkit.h"
#include "vorlanx/testnames.h"

using namespace vorlanx;

namespace {

using testkit::textAt;

// The card of the worked example, as the printer receives it.
std::string workedCard(const std::string& terminal, const std::string& notes) {
    return testsupport::workedCard(terminal, notes);
}

const std::vector<int> workedDetails = testkit::typedLines({"No. 210", "Federal", "H335", "26.7", "FMJ", "Sierra"});

std::vector<int> insertKeys(std::string_view target) {
    return testkit::workedPass(target) + testkit::typed("Y") + workedDetails + std::vector<int>{' '};
}

TEST(AmmoBoxCard, WorkedExampleCardCharacterForCharacter) {
    auto transcript = testkit::runPass(insertKeys("300"));
    EXPECT_FALSE(transcript.ranOutOfKeys);
    EXPECT_EQ(transcript.printer, workedCard("2245", "  7.4 inch Drop  at 300 yards."));
}

TEST(AmmoBoxCard, EachCardIsOneJobTitledWithItsCartridge) {
    auto keys = insertKeys("300") + testkit::typed("Y") + insertKeys("80") + testkit::typed("N");
    auto transcript = testkit::runProgram(testkit::typed("N") + keys);
    const std::string first = workedCard("2245", "  7.4 inch Drop  at 300 yards.");
    const std::string second = workedCard("2717", "  1.4 inch Rise  at 80 yards.");
    EXPECT_EQ(transcript.printer, first + second);
    ASSERT_EQ(transcript.printerJobs.size(), 2u);
    EXPECT_EQ(transcript.printerJobs[0].end, first.size());
    EXPECT_EQ(transcript.printerJobs[0].title, "vorlanx load card: 30-06");
    EXPECT_EQ(transcript.printerJobs[1].end, first.size() + second.size());
    EXPECT_EQ(transcript.printerJobs[1].title, "vorlanx load card: 30-06");
}

TEST(AmmoBoxCard, CardFollowsTheTargetRange) {
    struct Case {
        std::string_view target;
        std::string terminal;
        std::string notes;
    };
    const Case cases[] = {
        {"80", "2717", "  1.4 inch Rise  at 80 yards."},
        {"100", "2672", "  1.9 inch Rise  at 100 yards."}, // half the zero: the maximum height
        {"200", "2454", "  0.0 inch Drop  at 200 yards."},
        {"800", "1339", "188.0 inch Drop  at 800 yards."}, // subsonic, printed like any other
    };
    for (const Case& c : cases) {
        auto transcript = testkit::runPass(insertKeys(c.target));
        EXPECT_EQ(transcript.printer, workedCard(c.terminal, c.notes)) << c.target;
    }
}

TEST(AmmoBoxCard, EmptyRepliesPrintAsNothing) {
    auto keys = testkit::workedPass("300") + testkit::typed("") + testkit::typedLines({"", "", "", "", "", ""}) +
                std::vector<int>{'k'};
    auto transcript = testkit::runPass(keys);
    const std::string card = transcript.printer;
    EXPECT_NE(card.find("\r\nLOAD = 0  grains of \r\n"), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nBULLET = 150 grain  by \r\n"), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nPRIMER =  by \r\n"), std::string::npos) << card;
}

TEST(InsertScreen, PromptsOnAFreshScreenThenTheRedPrinterMessage) {
    auto keys = testkit::workedPass("300") + testkit::typed("Y") + workedDetails;
    auto transcript = testkit::runPass(keys);
    ASSERT_TRUE(transcript.ranOutOfKeys);
    EXPECT_TRUE(transcript.printer.empty());
    const auto& screen = transcript.final;
    const std::string rows[] = {
        "Primer type or number (ie. No. 210)     >  No. 210", "Primer Manufacturer   (ie. Federal)     >  Federal",
        "Powder type or number (ie. H335)        >  H335",    "Powder weight in grains (ie. 26.7)      >  26.7",
        "Bullet configuration  (ie. FMJ)         >  FMJ",     "Bullet Manufacturer   (ie. Sierra)      >  Sierra",
    };
    for (int row = 1; row <= 24; ++row) {
        std::string expected;
        if (row >= 5 && row <= 10) expected = std::string(9, ' ') + rows[row - 5];
        if (row == 15) expected = std::string(4, ' ') + "     TURN ON PRINTER -- Press any key when ready to print Insert";
        EXPECT_EQ(testkit::shownRow(screen, row), expected) << "row " << row;
    }
    EXPECT_TRUE(testkit::colourAt(screen, 15, 5, 4, 7));
    EXPECT_TRUE(testkit::colourAt(screen, 15, 10, 4, 7));
    EXPECT_TRUE(testkit::colourAt(screen, 15, 67, 4, 7));
    EXPECT_TRUE(testkit::colourAt(screen, 5, 10, 0, 7));
    EXPECT_TRUE(testkit::colourAt(screen, 20, 40, 0, 7));
    EXPECT_EQ(testkit::cursorOf(screen), std::make_pair(16, 1));
    // Each reply starts at column 53.
    EXPECT_EQ(testkit::cursorOf(transcript.waits[transcript.waits.size() - 8]), std::make_pair(10, 53));
}

// After printing, the screen is left as it was and the colours are black on white.
TEST(InsertScreen, PrintingLeavesTheScreenAlone) {
    auto transcript = testkit::runPass(insertKeys("300"));
    const auto& screen = transcript.final;
    EXPECT_EQ(textAt(screen, 15, 10, 14), "TURN ON PRINTE");
    EXPECT_EQ(textAt(screen, 16, 1, 1), "@");
    EXPECT_TRUE(testkit::colourAt(screen, 16, 1, 0, 7));
}

TEST(InsertScreen, RefusedPowderWeightKeepsTheLaterPromptsInPlace) {
    auto keys = testkit::workedPass("300") + testkit::typed("Y") +
                testkit::typedLines({"No. 210", "Federal", "H335", "abc", "26.7", "FMJ", "Sierra"}) +
                std::vector<int>{' '};
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    // Row 10's "Redo from start" is partly covered by the last prompt, which keeps its own row.
    EXPECT_EQ(textAt(screen, 10, 1, 9), "Redo from");
    EXPECT_EQ(textAt(screen, 11, 1, 47), "Powder weight in grains (ie. 26.7)      >  26.7");
    EXPECT_EQ(textAt(screen, 9, 10, 46), "Bullet configuration  (ie. FMJ)         >  FMJ");
    EXPECT_EQ(textAt(screen, 10, 10, 49), "Bullet Manufacturer   (ie. Sierra)      >  Sierra");
    EXPECT_EQ(transcript.printer, workedCard("2245", "  7.4 inch Drop  at 300 yards."));
}

// The next load after a card: Up and Enter at every prompt of the pass, the seven entries, the type
// menu, the coefficient and the six load details, print the same card again. Each prompt is empty
// until Up is pressed.
TEST(InsertRecall, UpAtEveryPromptOfTheNextPassPrintsTheSameCard) {
    using namespace keys;
    const std::vector<int> firstPass = testkit::typed("N") + insertKeys("300") + testkit::typed("Y");
    const std::vector<int> upEnter = {up, enter};
    std::vector<int> recalled;
    for (int prompt = 0; prompt < 7 + 2; ++prompt) recalled = recalled + upEnter;
    recalled = recalled + testkit::typed("Y");
    const std::size_t firstDetail = firstPass.size() + recalled.size();
    for (int detail = 0; detail < 6; ++detail) recalled = recalled + upEnter;
    auto transcript = testkit::runProgram(firstPass + recalled + std::vector<int>{' '} + testkit::typed("N"));
    const std::string card = workedCard("2245", "  7.4 inch Drop  at 300 yards.");
    EXPECT_EQ(transcript.printer, card + card);
    EXPECT_EQ(transcript.bells, 0);
    ASSERT_GT(transcript.waits.size(), firstDetail + 12);
    // Waits: the key Up at each detail, then its Enter, which shows the text brought back.
    const std::string_view brought[] = {"No. 210", "Federal", "H335", "26.7", "FMJ", "Sierra"};
    for (int detail = 0; detail < 6; ++detail) {
        const platform::Screen& asked = transcript.waits[firstDetail + 2 * detail];
        const platform::Screen& shown = transcript.waits[firstDetail + 2 * detail + 1];
        EXPECT_EQ(textAt(asked, 5 + detail, 53, 10), std::string(10, ' ')) << detail;
        EXPECT_EQ(testkit::cursorOf(asked), std::make_pair(5 + detail, 53)) << detail;
        EXPECT_EQ(textAt(shown, 5 + detail, 53, brought[detail].size() + 1), std::string(brought[detail]) + " ") << detail;
    }
    // The type menu, too, is empty until Up brings back the 8.
    const std::size_t atMenu = firstPass.size() + 2 * 7;
    EXPECT_EQ(textAt(transcript.waits[atMenu], 7, 64, 2), "  ");
    EXPECT_EQ(textAt(transcript.waits[atMenu + 1], 7, 64, 2), "8 ");
}

// Each detail brings back what it took on the card before, also a powder weight taken after a
// "Redo from start" (never the line refused) and a text kept from two cards before when the card
// between left the detail blank.
TEST(InsertRecall, EachDetailBringsBackItsLastTakenText) {
    using namespace keys;
    const std::vector<int> upEnter = {up, enter};
    const std::vector<int> firstCard = testkit::workedPass("300") + testkit::typed("Y") +
                                       testkit::typedLines({"No. 210", "Federal", "H335", "abc", "26.7", "FMJ", "Sierra"}) +
                                       std::vector<int>{' '} + testkit::typed("Y");
    const std::vector<int> secondCard = testkit::workedPass("300") + testkit::typed("Y") +
                                        testkit::typedLines({"", "CCI", "", "24", "", ""}) + std::vector<int>{' '} +
                                        testkit::typed("Y");
    std::vector<int> thirdCard = testkit::workedPass("300") + testkit::typed("Y");
    for (int detail = 0; detail < 6; ++detail) thirdCard = thirdCard + upEnter;
    auto transcript = testkit::runProgram(testkit::typed("N") + firstCard + secondCard + thirdCard +
                                          std::vector<int>{' '} + testkit::typed("N"));
    const std::string card = workedCard("2245", "  7.4 inch Drop  at 300 yards.");
    std::string third = card;
    third.replace(third.find("PRIMER = No. 210 by Federal"), 27, "PRIMER = No. 210 by CCI");
    third.replace(third.find("LOAD = 26.7 "), 12, "LOAD = 24 ");
    const std::size_t thirdStart = transcript.printer.size() - third.size();
    ASSERT_GT(transcript.printer.size(), third.size());
    EXPECT_EQ(transcript.printer.substr(thirdStart), third);
    EXPECT_EQ(transcript.bells, 0);
}

struct PrinterFailure {
    platform::PrinterStatus status;
    std::string_view message;
};

class CardPrinterFailures : public testing::TestWithParam<PrinterFailure> {};

// Any other key than R or F at the report ends the run there, with nothing printed.
TEST_P(CardPrinterFailures, EndTheRunWithTheReportOnAnyOtherKey) {
    const PrinterFailure& c = GetParam();
    script::Options options;
    options.printerFailure = c.status;
    auto keys = insertKeys("300") + std::vector<int>{script::pauseMark, ' '};
    auto transcript = testkit::runProgram(testkit::typed("N") + keys, options);
    EXPECT_EQ(transcript.printer, "");
    EXPECT_EQ(testkit::shownRow(transcript.final, 16), std::string(c.message) + " in printCard") << c.message;
    EXPECT_EQ(testkit::shownRow(transcript.final, 18),
              "Hit R to print the card again, F to keep it in card.txt of this folder,");
    EXPECT_EQ(testkit::shownRow(transcript.final, 19), "any other key to return to system");
    // The calculator's own exit did not run: the insert screen is still there.
    EXPECT_TRUE(testkit::screenShows(transcript.final, "Primer type or number (ie. No. 210)"));
    EXPECT_FALSE(testkit::screenShows(transcript.final, "Another bullet"));
    EXPECT_EQ(transcript.status, 1) << transcript.stderrText;
}

std::string caseName(const PrinterFailure& c) { return testnames::ofText(c.message); }
void PrintTo(const PrinterFailure& c, std::ostream* out) { *out << caseName(c); }

// The report names the printer that was tried and where it was chosen, so the user knows which one
// to fix.
TEST(CardPrinterReport, NamesTheDestinationAndWhereItCameFrom) {
    script::Options options;
    options.printerFailure = platform::PrinterStatus::unavailable;
    options.printerDestination = "nosuch, from LPDEST";
    options.printerReason = "The printer or class does not exist.";
    auto keys = insertKeys("300") + std::vector<int>{script::pauseMark, ' '};
    auto transcript = testkit::runProgram(testkit::typed("N") + keys, options);
    EXPECT_EQ(textAt(transcript.final, 16, 1, 80) + testkit::shownRow(transcript.final, 17),
              "Device unavailable in printCard (nosuch, from LPDEST: The printer or class does not exist.)");
    EXPECT_EQ(transcript.status, 1);
}

// The screen when "Another bullet" first waits for its answer; nullptr when it never does.
const platform::Screen* firstQuestion(const script::Transcript& transcript) {
    for (const auto& wait : transcript.waits)
        if (testkit::screenShows(wait, "Another bullet")) return &wait;
    return nullptr;
}

// R at the report sends the whole card again once the printer is mended, and the run goes on to
// "Another bullet" with the screen as after a card printed at once, however many reports came
// before; the next card prints as usual.
TEST(CardPrinterRetry, RPrintsTheWholeCardAgainAndTheScreenIsAsAfterAFirstPrint) {
    const std::string card = workedCard("2245", "  7.4 inch Drop  at 300 yards.");
    const std::string nearCard = workedCard("2717", "  1.4 inch Rise  at 80 yards.");
    const auto after = testkit::typedLines({"Y"}) + insertKeys("80") + testkit::typedLines({"N"});
    // The screen at the "Another bullet" question of a card printed at once.
    const auto atOnce = testkit::runProgram(testkit::typed("N") + insertKeys("300") + testkit::typedLines({"N"}));
    const platform::Screen& question = *firstQuestion(atOnce);
    for (int refusals : {1, 3}) {
        script::Options options;
        options.printerFailure = platform::PrinterStatus::outOfPaper;
        options.printerRefusals = refusals;
        auto keys = testkit::typed("N") + insertKeys("300");
        for (int press = 0; press < refusals; ++press) keys = keys + std::vector<int>{script::pauseMark, 'R'};
        const auto transcript = testkit::runProgram(keys + after, options);
        EXPECT_EQ(transcript.status, 0) << refusals;
        EXPECT_FALSE(transcript.ranOutOfKeys) << refusals;
        EXPECT_EQ(transcript.printer, card + nearCard) << refusals;
        ASSERT_EQ(transcript.printerJobs.size(), 2u) << refusals;
        EXPECT_EQ(transcript.printerJobs[0].title, "vorlanx load card: 30-06") << refusals;
        // The first wait at "Another bullet" (its first key) shows what a first print shows.
        const platform::Screen* asked = firstQuestion(transcript);
        ASSERT_NE(asked, nullptr) << refusals;
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(testkit::shownRow(*asked, row), testkit::shownRow(question, row)) << refusals << ", row " << row;
        EXPECT_EQ(testkit::shownRow(*asked, 23), "         Another bullet  ?") << refusals;
    }
}

// F keeps the card in card.txt of the current folder: its full path stays above "Another bullet",
// and the run ends normally.
TEST(CardPrinterKeep, FKeepsTheCardAndTheRunEndsNormally) {
    script::Options options;
    options.printerFailure = platform::PrinterStatus::unavailable;
    options.keptFolder = "/home/me/desk";
    auto keys = testkit::typed("N") + insertKeys("300") + std::vector<int>{script::pauseMark, 'F'} +
                testkit::typedLines({"N"});
    const auto transcript = testkit::runProgram(keys, options);
    EXPECT_EQ(transcript.status, 0);
    EXPECT_EQ(transcript.printer, "");
    EXPECT_EQ(transcript.kept, workedCard("2245", "  7.4 inch Drop  at 300 yards."));
    const platform::Screen* asked = firstQuestion(transcript);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(testkit::shownRow(*asked, 16), "The card is kept in /home/me/desk/card.txt");
    for (int row = 17; row <= 22; ++row) EXPECT_EQ(testkit::shownRow(*asked, row), "") << row;
    EXPECT_EQ(testkit::shownRow(*asked, 23), "         Another bullet  ?");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CardPrinterFailures,
    testing::Values(PrinterFailure{platform::PrinterStatus::unavailable, "Device unavailable"},
                    PrinterFailure{platform::PrinterStatus::timeout, "Device timeout"},
                    PrinterFailure{platform::PrinterStatus::outOfPaper, "Out of paper"},
                    PrinterFailure{platform::PrinterStatus::fault, "Device fault"},
                    PrinterFailure{platform::PrinterStatus::ioError, "Device I/O error"},
                    PrinterFailure{platform::PrinterStatus::diskFull, "Disk full"},
                    PrinterFailure{platform::PrinterStatus::stopped, "*Break*"}),
    testnames::ByCaseName());

} // namespace
