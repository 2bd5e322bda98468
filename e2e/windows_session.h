// Test support of the Windows build's tests under Wine (windows_*_test.cpp): where the programs are,
// the worked example's card, and the whole worked example typed into a pane to its printed card.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "testsupport/calculatordialog.h"
#include "testsupport/tmux_pane.h"
#include "testsupport/workedcard.h"

namespace windowstest {

namespace dialog = testsupport::calculatordialog;

inline const std::string linuxVorlanx = E2E_BUILD_DIR "/vorlanx";
inline const std::string windowsVorlanx = WINDOWS_BUILD_DIR "/vorlanx.exe";

inline const std::string workedCard = testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards.");
inline const std::string cardTitle = "vorlanx load card: 30-06";

// Wine's first start in a fresh prefix takes a few seconds more than any later one.
inline constexpr int firstScreenMs = 30000;

// The whole worked example to the printer's key, and its end.
inline void printWorkedCard(testsupport::TmuxPane& pane) {
    ASSERT_TRUE(pane.waitForText(dialog::instructionsQuestion, firstScreenMs)) << pane.screenText();
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(pane));
    ASSERT_NO_FATAL_FAILURE(dialog::enterLoadDetails(pane));
    pane.send(" ");
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(pane, "N"));
    ASSERT_TRUE(pane.waitForExit()) << pane.screenText();
    EXPECT_EQ(pane.exitStatus(), 0) << pane.screenText();
}

} // namespace windowstest
