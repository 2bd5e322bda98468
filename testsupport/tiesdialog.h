// Test support: the tie tool's dialogs gone through on a real terminal, as its operator goes through them.
//
// Header only: it works the pty harness (testsupport/pty_session.h), which only the real-terminal tests link.
// Each step waits for the text it answers, so a slow machine only makes it slower; a missing text fails
// the test with the screen as it stood. Call the steps inside ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/pty_session.h"

namespace testsupport::tiesdialog {

// The column of the score field in the tie dialog, counted from 0 as the terminal counts.
inline constexpr int scoreColumn = 73;

// The last row on which the text stands, or -1.
inline int rowWith(const testsupport::PtySession& term, std::string_view text) {
    for (int row = term.rows() - 1; row >= 0; --row)
        if (term.rowText(row).find(text) != std::string::npos) return row;
    return -1;
}

struct Criterion {
    std::string text;  // as typed, digit marks included
    char direction;    // 'h' high score is best, 'l' low score is best
};

// From the menu shown when RULES.TIE is missing: each criterion defined in turn (d for the first,
// Enter for each next one), its text typed and its direction chosen; it ends at the definitions' menu.
inline void defineCriteria(testsupport::PtySession& term, const std::vector<Criterion>& criteria) {
    ASSERT_TRUE(term.waitForText(" q: Quit")) << term.screenText();
    for (std::size_t at = 0; at < criteria.size(); ++at) {
        term.send(at == 0 ? "d" : "\r");
        ASSERT_TRUE(term.waitForText("Criterion " + std::to_string(at + 1) + ":")) << term.screenText();
        ASSERT_TRUE(term.waitForText("123456789012345678901234567890")) << term.screenText();
        term.send(criteria[at].text + "\r");
        ASSERT_TRUE(term.waitForText("l: Low score is best")) << term.screenText();
        term.send(std::string(1, criteria[at].direction));
        ASSERT_TRUE(term.waitForText("    q: Quit, discard definitions")) << term.screenText();
    }
}

// At the definitions' menu after `defined` criteria: s, the number to save, and the parameters line
// with its Enter (or another line end).
inline void saveCriteria(testsupport::PtySession& term, int defined, int saved, std::string_view parameters,
                         std::string_view lineEnd = "\r") {
    term.send("s");
    ASSERT_TRUE(term.waitForText("Seems that " + std::to_string(defined) + " criteria were defined.")) << term.screenText();
    ASSERT_TRUE(term.waitForText("How many shall be saved?")) << term.screenText();
    term.send(std::to_string(saved));
    ASSERT_TRUE(term.waitForText("(Or just press Enter)")) << term.screenText();
    term.send(std::string(parameters) + std::string(lineEnd));
}

// Waits for the tie dialog of this criterion with the typing cursor in a score field.
inline void waitForScoreField(testsupport::PtySession& term, std::string_view criterionHeading) {
    ASSERT_TRUE(term.waitForText(criterionHeading)) << term.screenText();
    ASSERT_TRUE(term.waitUntil([&] { return term.cursorCol() == scoreColumn; })) << term.screenText();
}

// Accepts the order of the tie as the scores stand.
inline void acceptTie(testsupport::PtySession& term) { term.send("t"); }

// Types a score for each entry from the cursor's down, Down between them, and accepts the tie.
inline void typeScoresAndAccept(testsupport::PtySession& term, const std::vector<std::string>& scores) {
    for (std::size_t at = 0; at < scores.size(); ++at) {
        if (at > 0) term.send(testsupport::keyDown);
        term.send(scores[at]);
    }
    acceptTie(term);
}

// The run's end after the last block: the finished message, then status 0.
inline void expectFinished(testsupport::PtySession& term) {
    ASSERT_TRUE(term.waitForText("Finished.  New file is RESULT.FIN", 10000)) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
}

// A list the tool runs through without a dialog: ranked lines without a tie, in blocks of 99
// closed by a blank line, up to about `bytes`.
inline std::string listWithoutTies(std::size_t bytes) {
    std::string list;
    char line[64];
    for (int n = 0; list.size() < bytes; ++n) {
        std::snprintf(line, sizeof line, "%3d Competitor %-7d Club Northfield    %4d\r\n", n % 99 + 1, n, 600 - n % 99);
        list += line;
        if (n % 99 == 98) list += "\r\n";
    }
    return list;
}

} // namespace testsupport::tiesdialog
