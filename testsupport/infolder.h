// The real-terminal tests' fixture for a program that works on the files of its folder.
#pragma once
#include <gtest/gtest.h>

#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace testsupport {

// A scratch folder and a terminal for a program started in it: term.start(program, {}, options()).
struct InFolder : ::testing::Test {
    ScratchFolder folder;
    PtySession term;

    // Options that start the program in the folder; add to them before the start.
    PtyOptions options() const {
        PtyOptions chosen;
        chosen.workDir = folder.path.string();
        return chosen;
    }
};

} // namespace testsupport
