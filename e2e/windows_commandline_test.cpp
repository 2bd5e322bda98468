// The Windows build's own words under Wine: /? is help as -h is, in both programs; the help and the
// start's line for an unknown printer speak of Windows' printers and paths; and the release's pages
// and README.txt describe Windows use, not a Unix desk's CUPS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/windows_session.h"
#include "platform/version.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/wine_prefix.h"

namespace {

using namespace windowstest;

const std::string windowsTies = WINDOWS_BUILD_DIR "/ties.exe";

const std::string vorlanxHelp =
    "Usage: vorlanx [-P DEST]\n"
    "       vorlanx -h | -V | /?\n"
    "A rifle trajectory calculator for an 80x25 colour text screen.\n"
    "\n"
    "  -P, --printer DEST  print the load card on DEST: a path kept as a file\n"
    "                      (C:\\..., .\\, ..\\, ~\\ for USERPROFILE, \\\\server\\share\\...\n"
    "                      or the same with slashes), or a printer as Windows lists\n"
    "                      it in Settings, Printers & scanners (-P \"Office Printer\",\n"
    "                      or \\\\server\\name for a shared one)\n"
    "  -h, --help, /?      show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "On Windows the card goes, without -P, to the Windows default printer, each card\n"
    "as one RAW job.\n"
    "\n"
    "See vorlanx.html for the screens, the keys and the printer.\n";

const std::string tiesHelp =
    "Usage: ties\n"
    "       ties -h | -V | /?\n"
    "Settles the ties of the ranked result list RESULT.TXT in the current folder,\n"
    "with the criteria of RULES.TIE (defined on the first run), and writes the\n"
    "finished list to RESULT.FIN; the list of the run before is kept as RESULT.OLD.\n"
    "\n"
    "  -h, --help, /?  show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "On Windows a file that another program holds open (a list shown in a\n"
    "spreadsheet, say) ends the run before anything changes, with \"In use by another\n"
    "program\".\n"
    "\n"
    "See ties.html for the files and the dialog.\n";

const std::string unknownPrinter =
    ": Windows knows no printer of that name (Settings, Printers & scanners lists the printers; a path such as "
    ".\\card.txt keeps the card in a file)\n";

// Standard output and error are text streams on Windows: their line ends are CR LF.
std::string withCrLf(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, 1, '\r');
    return text;
}

struct WindowsLine {
    const char* name;
    const std::string* program;
    std::vector<std::string> args;
    std::string environment; // "NAME=value" for the run, or ""
    int status;
    std::string out;
    std::string err;
};
void PrintTo(const WindowsLine& line, std::ostream* out) { *out << line.name; }

class WindowsCommandLine : public ::testing::TestWithParam<WindowsLine> {};

// Run outside any console, in a folder holding a finished list: the answer goes to its own stream,
// and no file is moved, made or changed.
TEST_P(WindowsCommandLine, AnswersOnItsStreamAndLeavesTheFolder) {
    const WindowsLine& line = GetParam();
    testsupport::WinePrefix wine;
    ASSERT_TRUE(wine.made()) << wine.why();
    testsupport::ScratchFolder work("windows_commandline");
    ASSERT_TRUE(work.write("RESULT.TXT", "  1 Anna Berg    596\r\n  1 Tom Hale     596\r\n"));
    ASSERT_TRUE(work.write("RESULT.FIN", "  1 Anna Berg    596\r\n  2 Tom Hale     596\r\n"));
    const auto before = work.contents();
    std::string command = "cd " + testsupport::shellQuoted(work.path.string()) + " && ";
    if (!line.environment.empty()) command += "export " + testsupport::shellQuoted(line.environment) + " && ";
    command += wine.command(*line.program, line.args);
    testsupport::DetachedRun ran = testsupport::runWithoutTerminal("/bin/sh", {"-c", command}, 60000);
    // Every case prints something. On a loaded machine Wine now and then ends a start with status 1
    // before the program has run, saying nothing: that start goes once more, and a program that
    // really ends silently does so again.
    if (ran.finished && ran.out.empty() && ran.err.empty() && !ran.exitedWith(line.status))
        ran = testsupport::runWithoutTerminal("/bin/sh", {"-c", command}, 60000);
    ASSERT_TRUE(ran.finished) << ran.out << ran.err;
    EXPECT_TRUE(ran.exitedWith(line.status)) << ran.waitStatus << "\n" << ran.out << ran.err;
    EXPECT_EQ(ran.out, withCrLf(line.out));
    EXPECT_EQ(ran.err, withCrLf(line.err));
    EXPECT_EQ(work.contents(), before);
}

const WindowsLine windowsLines[] = {
    {"vorlanxWindowsHelpWord", &windowsVorlanx, {"/?"}, "", 0, vorlanxHelp, ""},
    {"vorlanxLongHelp", &windowsVorlanx, {"--help"}, "", 0, vorlanxHelp, ""},
    {"vorlanxHelpWordAfterPrinter", &windowsVorlanx, {"-P", "nosuchq", "/?"}, "", 0, vorlanxHelp, ""},
    {"vorlanxHelpWordBeforeVersion", &windowsVorlanx, {"/?", "-V"}, "", 0, vorlanxHelp, ""},
    {"vorlanxOtherSlashWord", &windowsVorlanx, {"/h"}, "", 2, "", "vorlanx: unexpected argument '/h'; try 'vorlanx --help'\n"},
    {"vorlanxHelpWordWithMore", &windowsVorlanx, {"/?x"}, "", 2, "", "vorlanx: unexpected argument '/?x'; try 'vorlanx --help'\n"},
    {"vorlanxUnknownPrinter", &windowsVorlanx, {"-P", "nosuchq"}, "", 2, "", "vorlanx: -P nosuchq" + unknownPrinter},
    {"vorlanxUnknownPrinterFromVariable", &windowsVorlanx, {}, "VORLANX_PRINTER=ofice", 2, "",
     "vorlanx: VORLANX_PRINTER=ofice" + unknownPrinter},
    {"vorlanxUnknownSharedPrinter", &windowsVorlanx, {"-P", "\\\\nosuchserver\\desk"}, "", 2, "",
     "vorlanx: -P \\\\nosuchserver\\desk" + unknownPrinter},
    {"tiesWindowsHelpWord", &windowsTies, {"/?"}, "", 0, tiesHelp, ""},
    {"tiesShortHelp", &windowsTies, {"-h"}, "", 0, tiesHelp, ""},
    {"tiesOtherSlashWord", &windowsTies, {"/help"}, "", 2, "", "ties: unexpected argument '/help'; try 'ties --help'\n"},
};
INSTANTIATE_TEST_SUITE_P(Table, WindowsCommandLine, ::testing::ValuesIn(windowsLines),
                         [](const ::testing::TestParamInfo<WindowsLine>& test) { return std::string(test.param.name); });

// The release's texts as a Windows user reads them: no word of a Unix desk's printing (CUPS, lpstat,
// LPDEST) where it would mislead. README.txt may name CUPS only where it says what was tried under
// Wine, whose spooler hands the card to a CUPS queue.
TEST(WindowsReleaseWords, ThePagesAndTheReadmeDescribeWindowsUse) {
    testsupport::ScratchFolder unpacked("windows_release_words");
    const std::string zip = WINDOWS_BUILD_DIR "/vorlanx-" PROGRAM_VERSION "-windows-x64.zip";
    const testsupport::DetachedRun unzip = testsupport::runWithoutTerminal(
        "/bin/sh", {"-c", "cd \"$0\" && exec cmake -E tar xf \"$1\"", unpacked.path.string(), zip}, 60000);
    ASSERT_TRUE(unzip.exitedWith(0)) << unzip.err;
    const std::filesystem::path folder = unpacked.path / ("vorlanx-" PROGRAM_VERSION "-windows-x64");
    const std::string vorlanxPage = testsupport::readFile(folder / "vorlanx.html");
    const std::string tiesPage = testsupport::readFile(folder / "ties.html");
    const std::string readme = testsupport::readFile(folder / "README.txt");
    ASSERT_FALSE(vorlanxPage.empty() || tiesPage.empty() || readme.empty());
    for (const char* word : {"CUPS", "lpstat", "LPDEST", "lpoptions", "/dev/lp0", "HOME", "flock"}) {
        EXPECT_EQ(vorlanxPage.find(word), std::string::npos) << "vorlanx.html: " << word;
        EXPECT_EQ(tiesPage.find(word), std::string::npos) << "ties.html: " << word;
    }
    for (const char* word : {"lpstat", "LPDEST"}) EXPECT_EQ(readme.find(word), std::string::npos) << "README.txt: " << word;
    // A paragraph is the text between two empty lines.
    for (std::size_t at = readme.find("CUPS"); at != std::string::npos; at = readme.find("CUPS", at + 1)) {
        const std::size_t start = readme.rfind("\r\n\r\n", at);
        const std::string paragraph = readme.substr(start, readme.find("\r\n\r\n", at) - start);
        EXPECT_NE(paragraph.find("tried only under"), std::string::npos) << "README.txt names CUPS in:" << paragraph;
    }
    // What Windows use does, in each page's own words.
    for (const char* words : {"Printers &amp; scanners", "RAW", "USERPROFILE", "/?", "vorlanx load card:",
                              "Windows knows no printer of that name"})
        EXPECT_NE(vorlanxPage.find(words), std::string::npos) << "vorlanx.html: " << words;
    for (const char* words : {"In use by another program", "MoveFileExW", "/?", "whatever their case"})
        EXPECT_NE(tiesPage.find(words), std::string::npos) << "ties.html: " << words;
}

} // namespace
