// Both programs' command lines, as a shell passes them: help and version on standard output, every
// other argument a one-line refusal with status 2, and none of it touching the terminal or a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace {

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";
const std::string ties = E2E_BUILD_DIR "/ties";

struct Line {
    const char* name;
    const std::string* program;
    std::vector<std::string> args;
    int status;
    const char* out; // what standard output starts with, "" when it stays empty
    const char* err; // the one line on standard error, "" for none
};

void PrintTo(const Line& line, std::ostream* out) { *out << line.name; }

const Line lines[] = {
    {"vorlanxShortHelp", &vorlanx, {"-h"}, 0, "Usage: vorlanx [-P DEST]\n", ""},
    {"vorlanxLongHelp", &vorlanx, {"--help"}, 0, "Usage: vorlanx [-P DEST]\n", ""},
    {"vorlanxShortVersion", &vorlanx, {"-V"}, 0, "vorlanx 2.0.0\n", ""},
    {"vorlanxLongVersion", &vorlanx, {"--version"}, 0, "vorlanx 2.0.0\n", ""},
    {"vorlanxHelpAfterPrinter", &vorlanx, {"-P", "lp", "-h"}, 0, "Usage: vorlanx", ""},
    {"vorlanxGroupedHelpAndVersion", &vorlanx, {"-hV"}, 0, "Usage: vorlanx [-P DEST]\n", ""},
    {"vorlanxGroupedUnknown", &vorlanx, {"-Vx"}, 2, "", "vorlanx: unknown option '-x'; try 'vorlanx --help'\n"},
    {"vorlanxPrinterWithoutValue", &vorlanx, {"-P"}, 2, "", "vorlanx: option '-P' needs a value; try 'vorlanx --help'\n"},
    {"vorlanxUnknownShort", &vorlanx, {"-x"}, 2, "", "vorlanx: unknown option '-x'; try 'vorlanx --help'\n"},
    {"vorlanxUnknownLong", &vorlanx, {"--colour"}, 2, "", "vorlanx: unknown option '--colour'; try 'vorlanx --help'\n"},
    {"vorlanxOperand", &vorlanx, {"308"}, 2, "", "vorlanx: unexpected argument '308'; try 'vorlanx --help'\n"},
    // Windows' help word is no option here.
    {"vorlanxWindowsHelpWord", &vorlanx, {"/?"}, 2, "", "vorlanx: unexpected argument '/?'; try 'vorlanx --help'\n"},
    {"tiesShortHelp", &ties, {"-h"}, 0, "Usage: ties\n", ""},
    {"tiesLongHelp", &ties, {"--help"}, 0, "Usage: ties\n", ""},
    {"tiesShortVersion", &ties, {"-V"}, 0, "ties 2.0.0\n", ""},
    {"tiesGroupedVersionAndHelp", &ties, {"-Vh"}, 0, "Usage: ties\n", ""},
    {"tiesLongVersion", &ties, {"--version"}, 0, "ties 2.0.0\n", ""},
    {"tiesPrinter", &ties, {"-P", "lp"}, 2, "", "ties: unknown option '-P'; try 'ties --help'\n"},
    {"tiesUnknownLong", &ties, {"--force"}, 2, "", "ties: unknown option '--force'; try 'ties --help'\n"},
    {"tiesOperand", &ties, {"RESULT.TXT"}, 2, "", "ties: unexpected argument 'RESULT.TXT'; try 'ties --help'\n"},
    {"tiesWindowsHelpWord", &ties, {"/?"}, 2, "", "ties: unexpected argument '/?'; try 'ties --help'\n"},
};

class CommandLine : public ::testing::TestWithParam<Line> {};

// Run in a pty, in a folder holding a finished list: the line's answer goes out as plain text, the
// terminal gets no sequence at all and every file stays as it was.
TEST_P(CommandLine, AnswersBeforeAnyFileOrTheTerminalIsTouched) {
    const Line& line = GetParam();
    testsupport::ScratchFolder folder;
    const std::string list = "  1 Anna Berg    596\r\n  1 Tom Hale     596\r\n";
    const std::string finished = "  1 Anna Berg    596\r\n  2 Tom Hale     596\r\n";
    const std::string rules = "Parameters: x\r\n#1:h:Inner tens ___\r\n#0:\r\n";
    testsupport::writeFile(folder.path / "RESULT.TXT", list);
    testsupport::writeFile(folder.path / "RESULT.FIN", finished);
    testsupport::writeFile(folder.path / "RESULT.OLD", finished);
    testsupport::writeFile(folder.path / "RULES.TIE", rules);
    testsupport::PtyOptions options;
    options.workDir = folder.path.string();
    options.stderrPath = (folder.path / "stderr.txt").string();
    testsupport::PtySession term;
    ASSERT_TRUE(term.start(*line.program, line.args, options));
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(line.status)) << term.exitDescription();
    EXPECT_EQ(term.termiosChanges(), "");
    // Standard output is the terminal here; the pty turns its line ends into CR LF.
    std::string out = term.output();
    for (std::size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos;) out.erase(at, 1);
    EXPECT_EQ(out.rfind(line.out, 0), 0u) << out;
    if (*line.out == '\0') {
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    // The help is read on the 80-column terminal the programs are made for: no line may wrap there.
    for (std::size_t start = 0, end = 0; start < out.size(); start = end + 1) {
        end = std::min(out.find('\n', start), out.size());
        EXPECT_LE(end - start, 80u) << out.substr(start, end - start);
    }
    EXPECT_EQ(testsupport::readFile(folder.path / "stderr.txt"), line.err);
    EXPECT_EQ(testsupport::readFile(folder.path / "RESULT.TXT"), list);
    EXPECT_EQ(testsupport::readFile(folder.path / "RESULT.FIN"), finished);
    EXPECT_EQ(testsupport::readFile(folder.path / "RESULT.OLD"), finished);
    EXPECT_EQ(testsupport::readFile(folder.path / "RULES.TIE"), rules);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(lines),
                         [](const ::testing::TestParamInfo<Line>& test) { return std::string(test.param.name); });

} // namespace
