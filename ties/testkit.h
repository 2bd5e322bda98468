// Test helpers for the tie tool: a scratch folder for one run and its files, screens as text with rows
// counted from 0 as the tool counts them, and its files' line ends.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/script.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/screentext.h"

namespace ties::testkit {

// A scratch folder that the scripted run can start in.
struct TempFolder : testsupport::ScratchFolder {
    TempFolder() : ScratchFolder("ties_test") {}

    script::Options options() const {
        script::Options chosen;
        chosen.workDir = path.string();
        return chosen;
    }
};

// A test that runs in a temporary folder of its own, the current folder while the test lasts.
class InTempFolder : public ::testing::Test {
protected:
    TempFolder folder;
    std::string previousFolder;

    void SetUp() override {
        char here[4096];
        previousFolder = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previousFolder.c_str()), 0); }
};

// The rows of a screen without their trailing blanks, joined by "\n", empty rows at the end left off.
inline std::string screenText(const platform::Screen& screen) { return testsupport::screenText(screen); }

// A row of a screen without its trailing blanks.
inline std::string trimmedRow(const platform::Screen& screen, int row) {
    return testsupport::withoutTrailingBlanks(script::rowOf(screen, row));
}

// The row on which a text stands last, or -1.
inline int rowWith(const platform::Screen& screen, const std::string& text) {
    return testsupport::lastRowWith(screen, text);
}

// Lines joined with CR LF, each ended, as the tool writes its files.
inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    return joined;
}

} // namespace ties::testkit
