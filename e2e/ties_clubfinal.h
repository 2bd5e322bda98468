// The tie tool's real-terminal tests over one small club final: its files, and a run started in its
// folder, brought to its tie or settled whole.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "testsupport/infolder.h"
#include "testsupport/pty_session.h"
#include "testsupport/tiesdialog.h"

namespace clubfinal {

inline const std::string ties = E2E_BUILD_DIR "/ties";
inline const std::string oneCriterion = "Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n";
inline const std::string headingBlock = "Club final\r\n";
// One tie, in the second block.
inline const std::string list = headingBlock +
                                "  1 Tom Hale           594\r\n"
                                "  1 Mia Kross          594\r\n"
                                "\r\n";

struct InFolder : testsupport::InFolder {
    // Waits for the end of a run and its status; the terminal is given back.
    static void expectEnd(testsupport::PtySession& run, int status) {
        ASSERT_TRUE(run.waitExit(20000)) << run.screenText();
        EXPECT_TRUE(run.exitedWith(status)) << run.exitDescription();
        EXPECT_EQ(run.termiosChanges(), "");
    }
    void expectEnd(int status) { expectEnd(term, status); }

    // A run started in the folder, waiting at the tie.
    void startAtTheTie(testsupport::PtySession& run) {
        ASSERT_TRUE(run.start(ties, {}, options()));
        ASSERT_TRUE(run.waitForText("  1 Mia Kross          594:      0")) << run.screenText();
    }

    // One whole run over the list: Mia wins the tie with 7 inner tens.
    void settleTheList(testsupport::PtySession& run) {
        ASSERT_NO_FATAL_FAILURE(startAtTheTie(run));
        run.send(testsupport::keyDown);
        testsupport::tiesdialog::typeScoresAndAccept(run, {"7"});
        ASSERT_NO_FATAL_FAILURE(testsupport::tiesdialog::expectFinished(run));
    }
};

} // namespace clubfinal
