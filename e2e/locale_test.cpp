// Both programs under the terminal types and locales of a Unix desk: a terminal that cannot place the
// cursor is refused in one line before anything is drawn; a locale whose character set is not UTF-8
// gets the boxes through the terminal's line-drawing set, the other glyphs in its own set or as ASCII,
// and its typed bytes taken.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/calculatordialog.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string ties = E2E_BUILD_DIR "/ties";
const std::string examples = E2E_SOURCE_DIR "/examples";

// Runs a shell command line, true when it ended with status 0.
bool runs(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasBytesFrom128(const std::string& bytes) {
    for (char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) return true;
    return false;
}

struct TerminalType {
    const char* name;
    std::vector<std::string> env;
    const char* message; // after "<program>: "
};

void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.name; }

const TerminalType unfitTypes[] = {
    {"unset", {"TERM="}, "TERM is not set; this program needs a terminal that can place the cursor (such as xterm)\n"},
    {"dumb", {"TERM=dumb"},
     "the terminal type \"dumb\" cannot place the cursor; this program needs one that can (such as xterm)\n"},
    // An entry of its own, compiled by the test, that has no cursor addressing.
    {"noCursorAddressing", {"TERM=nocup"},
     "the terminal type \"nocup\" cannot place the cursor; this program needs one that can (such as xterm)\n"},
};

struct Unfit : ::testing::TestWithParam<TerminalType> {
    testsupport::ScratchFolder folder;
};

TEST_P(Unfit, IsRefusedInOneLineWithStatusOneAndNothingDrawn) {
    std::string terminfo = (folder.path / "terminfo").string();
    testsupport::writeFile(folder.path / "nocup.src", "nocup|a terminal with no cursor addressing,\n\tcols#80, lines#25, bel=^G, cr=\\r,\n");
    ASSERT_TRUE(runs("tic -o " + terminfo + " " + (folder.path / "nocup.src").string())) << "tic";
    std::filesystem::copy_file(examples + "/RESULT.TXT", folder.path / "RESULT.TXT");
    std::filesystem::copy_file(examples + "/RESULT.TXT", folder.path / "RESULT.FIN");
    for (const std::string* program : {&vorlanx, &ties}) {
        testsupport::PtyOptions options;
        options.env = GetParam().env;
        options.env.push_back("TERMINFO=" + terminfo);
        options.workDir = folder.path.string();
        options.stderrPath = (folder.path / "stderr.txt").string();
        testsupport::PtySession term;
        ASSERT_TRUE(term.start(*program, {}, options));
        ASSERT_TRUE(term.waitExit()) << term.screenText();
        EXPECT_TRUE(term.exitedWith(1)) << term.exitDescription();
        EXPECT_EQ(term.output(), "");
        EXPECT_EQ(term.termiosChanges(), "");
        std::string name = std::filesystem::path(*program).filename().string();
        EXPECT_EQ(testsupport::readFile(folder.path / "stderr.txt"), name + ": " + GetParam().message);
        EXPECT_EQ(testsupport::readFile(folder.path / "RESULT.FIN"), testsupport::readFile(folder.path / "RESULT.TXT"));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Unfit, ::testing::ValuesIn(unfitTypes),
                         [](const ::testing::TestParamInfo<TerminalType>& test) { return std::string(test.param.name); });

// The calculator's chart under a locale, as far as the keys of the worked example take it.
struct NarrowLocale : ::testing::Test {
    testsupport::ScratchFolder folder;
    testsupport::PtySession term;

    void startCalculator(const std::vector<std::string>& env) {
        testsupport::PtyOptions options;
        options.env = env;
        ASSERT_TRUE(term.start(vorlanx, {}, options));
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    }
    // The cartridge is the test's own; the rest of the worked example follows it.
    void enterTheWorkedExample() {
        ASSERT_NO_FATAL_FAILURE(dialog::enterWorkedExample(term, 1));
        ASSERT_NO_FATAL_FAILURE(dialog::furnishCoefficient(term));
    }
    // The chart's frame corners and lines, as the terminal shows them.
    void expectTheChartsBox() {
        EXPECT_EQ(term.glyph(9, 9), U'┌') << term.screenText();
        EXPECT_EQ(term.glyph(9, 10), U'─');
        EXPECT_EQ(term.glyph(9, 73), U'┐');
        EXPECT_EQ(term.glyph(10, 9), U'│');
        EXPECT_EQ(term.glyph(21, 9), U'└');
        EXPECT_EQ(term.glyph(21, 73), U'┘');
    }
};

// LANG=C: nothing but ASCII and the line-drawing set reaches the terminal; a typed Latin-1 letter is
// taken as its PC character and shown as its ASCII look-alike.
TEST_F(NarrowLocale, PlainCSendsAsciiAndTheLineDrawingSetAndTakesLatin1Letters) {
    ASSERT_NO_FATAL_FAILURE(startCalculator({"LC_ALL=", "LC_CTYPE=", "LANG=C"}));
    term.send("Caf\xe9 30-06\r");
    ASSERT_TRUE(term.waitForText("BULLET WEIGHT")) << term.screenText();
    EXPECT_NE(term.screenText().find("Cafe 30-06"), std::string::npos) << term.screenText();
    ASSERT_NO_FATAL_FAILURE(enterTheWorkedExample());
    expectTheChartsBox();
    EXPECT_FALSE(hasBytesFrom128(term.output()));
    EXPECT_NE(term.output().find("\x1b(0"), std::string::npos);
    // Every drawing leaves the line-drawing set again: the last switch is back to ASCII.
    EXPECT_GT(term.output().rfind("\x1b(B"), term.output().rfind("\x1b(0"));
    term.send("N\r");
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(term, "N"));
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
}

// An ISO-8859-1 locale, made by the test: an accented letter goes out and comes in as its Latin-1 byte.
TEST_F(NarrowLocale, Latin1LocaleShowsAndTakesItsOwnBytes) {
    std::string locales = (folder.path / "locales").string();
    std::filesystem::create_directories(locales);
    if (!runs("command -v localedef")) GTEST_SKIP() << "localedef is missing (package libc-bin)";
    ASSERT_TRUE(runs("localedef -i en_US -f ISO-8859-1 " + locales + "/en_US.ISO-8859-1"))
        << "localedef (package locales)";
    ASSERT_NO_FATAL_FAILURE(startCalculator({"LOCPATH=" + locales, "LC_ALL=en_US.ISO-8859-1"}));
    std::size_t before = term.output().size();
    term.send("Caf\xe9\r");
    ASSERT_TRUE(term.waitForText("BULLET WEIGHT")) << term.screenText();
    EXPECT_NE(term.output().find("\xe9", before), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(enterTheWorkedExample());
    expectTheChartsBox();
    // No UTF-8 at all: the only bytes from 128 up are the letter's own.
    std::string high;
    for (char byte : term.output())
        if (static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) != 0xE9) high += byte;
    EXPECT_EQ(high, "");
}

} // namespace
