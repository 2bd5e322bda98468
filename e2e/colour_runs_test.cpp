// The bytes the programs send, read as a terminal that shows bright colours as bold reads them: a
// bright foreground is only ever followed by a dark one once its intensity is ended (SGR 22 or 0),
// and a blink only ever ends with 25 or 0, so the PC's 16 colours look the same everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/calculatordialog.h"
#include "testsupport/pty_session.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string probe = PLATFORM_PROBE;

// "" when every SGR in the stream ends a bright run before it sets a dark foreground, else the
// offending sequence and where it stands.
std::string unendedBrightRun(const std::string& bytes) {
    bool bright = false;
    for (std::size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string::npos;) {
        std::size_t end = at + 2;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
        if (end >= bytes.size()) break;
        if (bytes[end] != 'm') {
            at = end;
            continue;
        }
        std::vector<int> params{0};
        for (std::size_t k = at + 2; k < end; ++k) {
            if (bytes[k] == ';') params.push_back(0);
            else params.back() = params.back() * 10 + (bytes[k] - '0');
        }
        for (int p : params) {
            if (p == 0 || p == 22) bright = false;
            if (p >= 90 && p <= 97) bright = true;
            if (p >= 30 && p <= 37 && bright) return bytes.substr(at, end + 1 - at) + " at byte " + std::to_string(at);
        }
        at = end;
    }
    return "";
}

TEST(ColourRuns, TheCheckFindsARunLeftOpen) {
    EXPECT_EQ(unendedBrightRun("\x1b[93mA\x1b[22;33mB\x1b[0;97;44mC\x1b[0;30;47mD"), "");
    EXPECT_NE(unendedBrightRun("\x1b[0;93;40mA\x1b[33mB"), "");
}

// The calculator's whole road to the chart, with its yellow markers among black and red texts.
TEST(ColourRuns, TheCalculatorEndsEveryBrightRunOnTheWayToTheChart) {
    testsupport::PtySession term;
    ASSERT_TRUE(term.start(vorlanx));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(term));
    ASSERT_NE(term.output().find("\x1b[93"), std::string::npos) << "the chart has its bright markers";
    EXPECT_EQ(unendedBrightRun(term.output()), "");
}

// The probe's row of all sixteen colours and its blinking cell.
TEST(ColourRuns, EveryColourAfterEveryOtherIsEnded) {
    testsupport::PtySession term;
    ASSERT_TRUE(term.start(probe));
    ASSERT_TRUE(term.waitForText("PROBE")) << term.screenText();
    // "PROBE" opens the first frame, which may come in several reads: the check reads the whole of it,
    // up to its bottom row and the move to the entry row that ends it.
    ASSERT_TRUE(term.waitUntil([&] {
        return term.rowText(24).find_first_not_of(' ') != std::string::npos && term.cursorRow() != 24;
    })) << term.screenText();
    EXPECT_EQ(unendedBrightRun(term.output()), "");
    EXPECT_NE(term.output().find("\x1b[25"), std::string::npos) << "the blink is ended with 25";
}

} // namespace
