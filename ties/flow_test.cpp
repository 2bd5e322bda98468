/*
 * Runs the whole tool against a throwaway folder and compares what it leaves there, the files byte
 * for byte and the screens as text, with what each case expects. A case writes its files, turns a
 * string into keys, and hands both to runTool or a variant that limits file size or drops
 * privileges; these go through script::run, which yields the exit status, the screen at each key
 * wait and the final screen. Most tests then check the folder's contents as a map from name to
 * bytes, so a file left over fails them as surely as a wrong one. The number of waits matters too,
 * because it shows which prompts appeared. A few keyboard tests call the key functions directly
 * inside script::run, without the tool around them.
 */
#include "ties/flow.h"
#include "ties/keyboard.h"
#include "ties/runend.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/exitstatus.h"
#include "platform/folder_testing.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "ties/console.h"
#include "ties/format.h"
#include "ties/results.h"
#include "ties/testkit.h"

using namespace ties;
using ties::testkit::crlfLines;
using ties::testkit::rowWith;
using ties::testkit::screenText;
using ties::testkit::TempFolder;
using ties::testkit::trimmedRow;

namespace {

// One criterion, high score best. The three underscores are the columns a score is printed in, so
// a 9 entered for Bert turns his line into "  1 Bert A   9". "#0:" closes the list of criteria.
const std::string rulesAB = crlfLines({"Parameters: ", "#1:h:A ___", "#0:"});
// Bert and Carl share rank 2, so a run that gets as far as the list with a criterion in force
// opens one dialog and needs a key for it. Accepting that tie with 'a' leaves the lines as they
// are, and the finished list then equals this string.
const std::string someList = crlfLines({"Results", "  1 Anna", "  2 Bert", "  2 Carl", "  4 Dora", ""});

// runTies ends the program, so it has to run inside script::run, where its exit becomes the
// transcript's status instead of ending the test suite.
script::Transcript runTool(const TempFolder& folder, const std::vector<int>& keys) {
    return script::run(keys, [] { runTies(); }, folder.options());
}

// The same, with the files the tool writes limited to `bytes`, so that writes past it fail.
script::Transcript runToolWithFileLimit(const TempFolder& folder, const std::vector<int>& keys, rlim_t bytes) {
    // The limit is set inside the lambda, so it binds the run and not the test process, which
    // still has files of its own to write. The signal has to be ignored as well: by default
    // SIGXFSZ kills a process that writes past its limit, while ignored it lets the write fail
    // with an error, which is the path under test.
    return script::run(
        keys,
        [bytes] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The soft and the hard limit are the same value. RLIM_INFINITY, passed by the saving
            // cases of RulesFileMadeAs, asks for no limit at all, so one helper serves both kinds
            // of case.
            rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            runTies();
        },
        folder.options());
}

// The same, as a user that a file's mode binds: `nobody` when the suite runs as root, whose
// permissions would let it read anything, the user itself otherwise. The folder is opened to that
// user as folderMode says while the run lasts.
script::Transcript runToolUnprivileged(const TempFolder& folder, const std::vector<int>& keys, mode_t folderMode) {
    // Looked up before the run starts, so that the lambda carries two plain numbers and not a
    // pointer into the storage getpwnam reuses. Where no such user exists, 65534 stands in for
    // both numbers.
    const passwd* nobody = ::getpwnam("nobody");
    uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
    gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
    ::chmod(folder.path.c_str(), folderMode);
    script::Transcript run = script::run(
        keys,
        [user, group] {
            // The order matters: the extra groups and the group can be changed by root alone, so
            // the user has to be given up last. A step that fails aborts the run, because going on
            // as root would let it read a mode 000 file and the case would test nothing.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
                std::abort();
            runTies();
        },
        folder.options());
    ::chmod(folder.path.c_str(), 0700);
    // By now the folder is back at mode 0700, so the caller can list it and read its files even
    // after a run at mode 0333 or 0555.
    return run;
}

// The key strings follow the dialogs. In "da\rhs1\r", d chooses to define rules, "a" and Enter
// give the criterion text, h the direction, s stops, 1 is the number to save and takes no Enter,
// and the last Enter leaves the parameters line empty. "\x03" is Ctrl-C.
std::vector<int> keysOf(const std::string& text) { return script::keysOf(text); }

// The length is compared first, since the subtraction is unsigned and would wrap for a text
// shorter than the end looked for. Tests pass this through EXPECT_PRED2, which prints both strings
// when it fails.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the text stood on the screen at some key wait or at the end.
bool everShown(const script::Transcript& run, const std::string& text) {
    // A text that has scrolled away by the end may still stand on an earlier screen, so each key
    // wait is searched. The final screen is held apart from the waits and needs its own look, the
    // more so in a run that asked for no key.
    for (const platform::Screen& screen : run.waits)
        if (screenText(screen).find(text) != std::string::npos) return true;
    return screenText(run.final).find(text) != std::string::npos;
}

std::string lastText(const script::Transcript& run) {
    std::string shown = screenText(run.final);
    // When the text has no line feed, find_last_of gives npos, and npos + 1 wraps to 0, so the
    // whole text comes back.
    return shown.substr(shown.find_last_of('\n') + 1);
}

// ---- every end of the run ----

// Broken after the colon, so that no word of it is split at the screen's edge.
const std::string noListLine = "There is no RESULT.TXT in this folder:\nrules defined now are kept for a later run.";

// Ranks 1 and 2 differ, so no dialog opens and a run over this list needs no keys. Its line ends
// are already CR LF, so the finished list has to equal it byte for byte.
const std::string listWithoutTie = crlfLines({"Results", "  1 Anna", "  2 Bert", ""});

// Gives the file `real` a second name, as a link or as one more name of the same file.
void nameAgain(const TempFolder& folder, const char* real, const char* second, bool symbolic) {
    // A symbolic link stores its target as text and resolves it from the folder the link is in, so
    // the bare name is right there; link() takes two real paths. ASSERT_EQ returns from this
    // helper alone, so a calling test goes on after a failure, though it is marked as failed.
    if (symbolic)
        ASSERT_EQ(::symlink(real, folder.at(second).c_str()), 0);
    else
        ASSERT_EQ(::link(folder.at(real).c_str(), folder.at(second).c_str()), 0);
}

// The limit is a template argument because UntouchedEnd::run is a plain function pointer, which
// has no place for a captured value. withFileLimit<20> is a function of exactly the type the table
// needs.
template <rlim_t bytes>
script::Transcript withFileLimit(const TempFolder& folder, const std::vector<int>& keys) {
    return runToolWithFileLimit(folder, keys, bytes);
}

// The folder's mode becomes part of the function for the same reason: asNobody<0555> fits the
// table's pointer, a capturing lambda would not.
template <mode_t folderMode>
script::Transcript asNobody(const TempFolder& folder, const std::vector<int>& keys) {
    return runToolUnprivileged(folder, keys, folderMode);
}

// A run that ends before anything is decided leaves every file as it was, its last screen telling why.
struct UntouchedEnd {
    // Becomes the last part of the test's name, where googletest takes letters, digits and
    // underscores, with no name used twice.
    const char* name;
    // Written before prepare runs, so prepare can link to these files or put something beside
    // them.
    std::vector<std::pair<const char*, std::string>> files;
    void (*prepare)(const TempFolder& folder) = nullptr; // links, folders, pipes and modes, after the files
    const char* keys = "";                               // every one of them read
    const char* keysLeft = "";                           // typed after them, never read
    // Which runner carries the case: the plain one, or an instance of withFileLimit or asNobody.
    script::Transcript (*run)(const TempFolder& folder, const std::vector<int>& keys) = runTool;
    int status = platform::exitFailure;
    // Compared with the tail of the screen, so a case may quote as much of it as tells its story.
    // ctrlCAt leaves it unset, and endsWith then accepts whatever the screen shows.
    std::string screenEnd; // the last text of the final screen
    // Rows from the last text down to the cursor. The cases whose rules file cannot be written set
    // 2, because the cursor stands one row lower after that message.
    int lineEnds = 1;      // after an "***Error" message, which leaves the cursor at column 0
};

// googletest finds this by argument lookup and uses it to describe the parameter of a failed case.
// Without it the struct would be printed as raw bytes.
void PrintTo(const UntouchedEnd& end, std::ostream* out) { *out << end.name; }

// Without RULES.TIE, so a run over these files stops at the missing-rules choice. It has to stand
// above untouchedEnds: both are built at start-up in the order they are written, and ctrlCAt
// copies this one.
const std::vector<std::pair<const char*, std::string>> listAndEarlierLists = {
    {"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}, {"RESULT.OLD", "old"}};

// The files of a run whose `file` is there but cannot be read.
std::vector<std::pair<const char*, std::string>> beside(const std::string& file) {
    // The earlier lists are there in every such case, so that a run which wrongly went on would be
    // seen to move or replace them. The file under test is left out of the result, which leaves
    // its name free for prepare to use.
    std::vector<std::pair<const char*, std::string>> files = {{"RESULT.FIN", "first list"}, {"RESULT.OLD", "older list"}};
    if (file != "RULES.TIE") files.push_back({"RULES.TIE", rulesAB});
    if (file != "RESULT.TXT") files.push_back({"RESULT.TXT", someList});
    return files;
}

// Ctrl-C typed as the last of the keys, at a prompt that takes it as the end of the run.
UntouchedEnd ctrlCAt(const char* name, const char* keys) {
    // Ctrl-C belongs to the keys that must be read, so the count of waits shows that the run
    // stopped at this prompt and not before it.
    return {.name = name, .files = listAndEarlierLists, .keys = keys, .status = platform::exitInterrupted};
}

// A file that is there but cannot be read, as `prepare` leaves it: the run ends saying why, before
// any key. The keys typed would define and save new rules, were the file taken for missing.
UntouchedEnd unreadable(const char* name, const char* file, const char* why, void (*prepare)(const TempFolder& folder)) {
    // Run without root's rights because root could open a file of mode 000. The folder is 0755 so
    // that this user can still list and enter it, which leaves the file itself as the one
    // obstacle.
    return {.name = name,
            .files = beside(file),
            .prepare = prepare,
            .keysLeft = "da\rhs1\r",
            .run = asNobody<0755>,
            .screenEnd = "\n***Error: Can't read " + std::string(file) + ": " + why};
}

// Where keysLeft is "a", that key would accept the tie in someList if the run went on to the list,
// so a refusal that fails to happen shows as an extra wait and as changed files. The file limits
// choose how far the rules get: with "par" typed, the parameters line and its line end take 17
// bytes, so a limit of 0 stops the first write and a limit of 20 is passed within the criterion
// line.
const UntouchedEnd untouchedEnds[] = {
    // The prompt stands once; the keys other than d and q are shown after it.
    {.name = "QuitAtTheMissingRulesChoice",
     .files = listAndEarlierLists,
     .keys = "x1Q",
     .status = platform::exitNormal,
     .screenEnd = "Can't find the file RULES.TIE\n\nplease choose:\n\n d: Define rules now\n q: Quit\n\nx1Q"},
    {.name = "YesAfterQuitInTheDefinition",
     .files = {{"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}},
     .keys = "Da\rhqY",
     .status = platform::exitNormal,
     .screenEnd = "\nYou really want to throw away everything you have done now?  (y/n)Y"},
    {.name = "UnexpectedCriterionNumber",
     .files = {{"RULES.TIE", crlfLines({"Parameters: ", "#1:h:A", "#2:h:B"})},
               {"RESULT.TXT", someList},
               {"RESULT.FIN", "old finished"},
               {"RESULT.OLD", "old"}},
     .screenEnd = "TIES - resolution of ties in result list\n\n\n\n***Error in RULES.TIE: Unexpected criterion number: 2. 3 "
                  "expected."},
    {.name = "MissingResultList",
     .files = {{"RULES.TIE", rulesAB}, {"Result.Fin", "old finished"}, {"RESULT.OLD", "old"}},
     .screenEnd = "\n***Error: Can't find RESULT.TXT!"},
    // No list and no rules: said before the choice, and a quit leaves nothing behind.
    {.name = "QuitWithNeitherListNorRules",
     .files = {{"RESULT.FIN", "old finished"}, {"RESULT.OLD", "old"}},
     .keys = "q",
     .status = platform::exitNormal,
     .screenEnd = std::string(noListLine) + "\n\nCan't find the file RULES.TIE\n\nplease choose:\n\n d: Define rules now\n q: Quit\n\nq"},

    // A record that no file holds: the run cannot know whether another one runs, or was cut.
    {.name = "ARecordThatIsAFolder",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}, {"RESULT.FIN", "first list"}},
     .prepare = [](const TempFolder& folder) { ASSERT_EQ(::mkdir(folder.at("TIES.RUN").c_str(), 0755), 0); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: Can't use TIES.RUN: Not a regular file"},
    {.name = "ARecordThatIsALink",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}, {"RESULT.FIN", "first list"}},
     .prepare = [](const TempFolder& folder) { ASSERT_EQ(::symlink("RESULT.FIN", folder.at("TIES.RUN").c_str()), 0); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: Can't use TIES.RUN: Not a regular file"},

    // Two spellings of a name the run replaces: either could be the one the operator keeps. Said
    // before the rules, as the folder spells them.
    {.name = "BothSpellingsOfTheFinishedList",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}, {"RESULT.FIN", "one"}, {"result.fin", "other"}},
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.FIN and result.fin are both here: keep one"},
    {.name = "BothSpellingsOfTheEarlierListBeforeTheRules",
     .files = {{"RESULT.TXT", someList}, {"Result.Old", "one"}, {"result.old", "other"}},
     .keysLeft = "da\rhs1\r",
     .screenEnd = "TIES - resolution of ties in result list\n\n\n\n***Error: Result.Old and result.old are both here: keep one"},
    {.name = "BothSpellingsOfTheCutList",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}, {"RESULT.CUT", "one"}, {"Result.cut", "other"}},
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.CUT and Result.cut are both here: keep one"},

    // A folder that takes no new files: said before the parameters are typed.
    {.name = "RulesFileThatCannotBeCreated",
     .files = {{"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}},
     .keys = "da\rhs1",
     .run = asNobody<0555>,
     .screenEnd = "How many shall be saved?\n1\n\n***Error: Can't create RULES.TIE"},
    // The rules file is made under another name and takes RULES.TIE's place only when whole: a
    // write that fails anywhere leaves the folder as it was, a link of that name included.
    {.name = "RulesFileThatCannotBeWrittenAtTheParametersLine",
     .files = {{"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}},
     .keys = "da long criterion text\rhs1par\r",
     .run = withFileLimit<0>,
     .screenEnd = "par\n\n\n***Error: Unable to write to this disk!",
     .lineEnds = 2},
    {.name = "RulesFileThatCannotBeWrittenAtTheCriterionLines",
     .files = {{"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}},
     .keys = "da long criterion text\rhs1par\r",
     .run = withFileLimit<20>,
     .screenEnd = "par\n\n\n***Error: Unable to write to this disk!",
     .lineEnds = 2},
    {.name = "RulesFileThatCannotBeWrittenAtTheEndLineOverALinkThatLeadsNowhere",
     .files = {{"RESULT.TXT", someList}, {"RESULT.FIN", "old finished"}},
     .prepare = [](const TempFolder& folder) { ASSERT_EQ(::symlink("gone/RULES.TIE", folder.at("RULES.TIE").c_str()), 0); },
     .keys = "da long criterion text\rhs1par\r",
     .run = withFileLimit<30>,
     .screenEnd = "par\n\n\n***Error: Unable to write to this disk!",
     .lineEnds = 2},

    // A list reached through a link from the finished list's name, or the other way round, would
    // be deleted or cut by the start of processing.
    {.name = "ResultTxtALinkToResultFin",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.FIN", someList}},
     .prepare = [](const TempFolder& folder) { nameAgain(folder, "RESULT.FIN", "RESULT.TXT", true); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.TXT and RESULT.FIN are the same file!"},
    {.name = "ResultFinALinkToResultTxt",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}},
     .prepare = [](const TempFolder& folder) { nameAgain(folder, "RESULT.TXT", "result.fin", true); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.TXT and RESULT.FIN are the same file!"},
    {.name = "OneFileUnderBothNames",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", someList}},
     .prepare = [](const TempFolder& folder) { nameAgain(folder, "RESULT.TXT", "Result.Fin", false); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.TXT and RESULT.FIN are the same file!"},
    {.name = "ResultTxtALinkToResultOld",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.OLD", someList}},
     .prepare = [](const TempFolder& folder) { nameAgain(folder, "RESULT.OLD", "RESULT.TXT", true); },
     .keysLeft = "a",
     .screenEnd = "\n***Error: RESULT.TXT and RESULT.OLD are the same file!"},

    // The earlier finished list cannot be moved out of the way.
    {.name = "ARenameOfTheEarlierListThatFails",
     .files = {{"RULES.TIE", rulesAB}, {"RESULT.TXT", listWithoutTie}, {"RESULT.FIN", "first list"}},
     .prepare = [](const TempFolder& folder) { ASSERT_EQ(::mkdir(folder.at("RESULT.OLD").c_str(), 0755), 0); },
     .screenEnd = "\n***Error: Can't rename RESULT.FIN to RESULT.OLD: Is a directory"},

    // A file that is there but cannot be read is not missing: it ends the run saying why.
    unreadable("RulesAtMode000", "RULES.TIE", "Permission denied",
               [](const TempFolder& folder) {
                   // The rules themselves are good, so the mode is all that keeps this run from
                   // using them. The write has to come first, because beside() left the file out.
                   folder.write("RULES.TIE", rulesAB);
                   ASSERT_EQ(::chmod(folder.at("RULES.TIE").c_str(), 0), 0);
               }),
    unreadable("RulesAFolder", "RULES.TIE", "Is a directory",
               [](const TempFolder& folder) { ASSERT_EQ(::mkdir(folder.at("RULES.TIE").c_str(), 0755), 0); }),
    unreadable("RulesAPipe", "RULES.TIE", "Not a regular file",
               [](const TempFolder& folder) { ASSERT_EQ(::mkfifo(folder.at("RULES.TIE").c_str(), 0644), 0); }),
    unreadable("RulesALinkToADevice", "RULES.TIE", "Not a regular file",
               [](const TempFolder& folder) { ASSERT_EQ(::symlink("/dev/zero", folder.at("RULES.TIE").c_str()), 0); }),
    unreadable("ListAtMode000", "RESULT.TXT", "Permission denied",
               [](const TempFolder& folder) {
                   // Here the rules beside the list can be read, so the run gets through its
                   // criteria and fails on opening the list, before it touches RESULT.FIN or
                   // RESULT.OLD.
                   folder.write("RESULT.TXT", someList);
                   ASSERT_EQ(::chmod(folder.at("RESULT.TXT").c_str(), 0), 0);
               }),
    unreadable("ListAFolder", "RESULT.TXT", "Is a directory",
               [](const TempFolder& folder) { ASSERT_EQ(::mkdir(folder.at("RESULT.TXT").c_str(), 0755), 0); }),
    unreadable("ListAPipe", "RESULT.TXT", "Not a regular file",
               [](const TempFolder& folder) { ASSERT_EQ(::mkfifo(folder.at("RESULT.TXT").c_str(), 0644), 0); }),
    unreadable("ListALinkToADevice", "RESULT.TXT", "Not a regular file",
               [](const TempFolder& folder) { ASSERT_EQ(::symlink("/dev/zero", folder.at("RESULT.TXT").c_str()), 0); }),
    unreadable("ListALinkToAFolder", "RESULT.TXT", "Is a directory",
               [](const TempFolder& folder) { ASSERT_EQ(::symlink("/", folder.at("RESULT.TXT").c_str()), 0); }),

    // Ctrl-C at every prompt but the tie dialog ends the run at once.
    ctrlCAt("CtrlCAtTheMissingRulesChoice", "x\x03"),
    ctrlCAt("CtrlCAtTheCriterionText", "dab\x03"),
    ctrlCAt("CtrlCAtTheDirection", "da\r\x03"),
    ctrlCAt("CtrlCAtTheNextCriterionMenu", "da\rh\x03"),
    ctrlCAt("CtrlCAtTheQuitConfirmation", "da\rhq\x03"),
    ctrlCAt("CtrlCAtTheSaveCount", "da\rhs\x03"),
    ctrlCAt("CtrlCAtTheParametersLine", "da\rhs1par\x03"),
    ctrlCAt("CtrlCAtTheParametersLineNothingTyped", "da\rhs1\x03"),
};

// Holds nothing of its own; it ties the table's type to the parameterised test below.
class RunEndsThatChangeNothing : public ::testing::TestWithParam<UntouchedEnd> {};

// One body serves the whole table: set up, take a picture of the folder, run, then compare status,
// keys, screen, cursor and folder.
TEST_P(RunEndsThatChangeNothing, LeaveEveryFileAsItWas) {
    const UntouchedEnd& end = GetParam();
    TempFolder folder;
    for (const auto& [name, bytes] : end.files) folder.write(name, bytes);
    if (end.prepare != nullptr) end.prepare(folder);
    // Taken after prepare, so that links, folders and pipes are part of what has to stay the same.
    auto before = folder.contents();
    // Both key strings are typed as one, so the run could go on reading into keysLeft if it did
    // not stop where it should.
    script::Transcript run = end.run(folder, keysOf(std::string(end.keys) + end.keysLeft));
    EXPECT_EQ(run.status, end.status);
    EXPECT_FALSE(run.ranOutOfKeys);
    // One wait is recorded for each key asked for, so equality proves two things at once: no
    // prompt was skipped, and none of keysLeft was read.
    EXPECT_EQ(run.waits.size(), keysOf(end.keys).size()); // every key asked for, and no other
    std::string shown = screenText(run.final);
    EXPECT_PRED2(endsWith, shown, end.screenEnd);
    EXPECT_EQ(shown.find("Finished"), std::string::npos);
    if (end.status == platform::exitFailure) {
        // Rows count from 0, so the number of line feeds before the last text is the row it stands
        // on. With 10 of them the text is on row 10, and an ordinary error message has to leave
        // the cursor on row 11.
        int lastTextRow = static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
        EXPECT_EQ(run.final.cursorRow, lastTextRow + end.lineEnds);
        EXPECT_EQ(run.final.cursorCol, 0);
    }
    // This covers the run record as well: unless a case brought its own TIES.RUN, the run must not
    // leave one behind.
    EXPECT_EQ(folder.contents(), before);
}

// The generator turns each case's name into the test's name, so a failure reads as
// QuitAtTheMissingRulesChoice and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Ends, RunEndsThatChangeNothing, ::testing::ValuesIn(untouchedEnds),
                         [](const ::testing::TestParamInfo<UntouchedEnd>& test) { return std::string(test.param.name); });

// Here "params" is typed on the parameters line and the last 'a' accepts the tie of Bert and Carl.
TEST(RunEnds, ALinkThatLeadsNowhereNamedRulesTieIsReplacedByTheWholeFile) {
    TempFolder folder;
    folder.write("RESULT.TXT", someList);
    ASSERT_EQ(::symlink("gone", folder.at("RULES.TIE").c_str()), 0);
    script::Transcript run = runTool(folder, keysOf("da\rhs1params\ra"));
    EXPECT_EQ(run.status, platform::exitNormal);
    // There is no file "gone" in the expected folder: the save put a real file in the link's place
    // and did not write through it.
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                   {"RESULT.FIN", someList},
                                   {"RESULT.TXT", someList},
                                   {"RULES.TIE", crlfLines({"Parameters: params", "#1:h:a", "#0:"})}}));
}

// The rules are saved inside getCriteria, before openResultFiles looks for the list, so they
// outlive the failure that follows. RESULT.FIN also keeps its name, because the list is opened
// before any earlier file is moved.
TEST(RunEnds, MissingResultListKeepsRulesJustDefined) {
    TempFolder folder;
    folder.write("RESULT.FIN", "old finished");
    // The capital H is taken for the direction just as h is, and the file and the screen both show
    // the small letter.
    script::Transcript run = runTool(folder, keysOf("dSpeed __\rHs1\r"));
    EXPECT_EQ(run.status, platform::exitFailure);
    std::string shown = screenText(run.final);
    EXPECT_NE(shown.find("Criterion # 1: (h) Speed __\n\n***Error: Can't find RESULT.TXT!"), std::string::npos)
        << shown;
    // Searched over all the waits, since the warning stands above the first choice and the dialog
    // after it may push it off the screen.
    EXPECT_TRUE(everShown(run, noListLine + "\n\nCan't find the file RULES.TIE"));
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                   {"RESULT.FIN", "old finished"},
                                   {"RULES.TIE", crlfLines({"Parameters: ", "#1:h:Speed __", "#0:"})}}));
}

// A folder named result.fin blocks the new list although its spelling differs, since names are
// matched in any case. By then the run has already noted that it is writing, so it has to take
// that note back before it ends; the expected contents hold no TIES.RUN.
TEST(RunEnds, FinishedListThatCannotBeCreated) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", someList);
    folder.write("RESULT.OLD", "old");
    ASSERT_EQ(::mkdir(folder.at("result.fin").c_str(), 0755), 0);
    script::Transcript run = runTool(folder, {});
    EXPECT_EQ(run.status, platform::exitFailure);
    EXPECT_EQ(lastText(run), "***Error: Can't create RESULT.FIN");
    EXPECT_EQ(run.final.cursorCol, 0);
    // A folder is no earlier list: it is not moved, and RESULT.OLD stays.
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"RESULT.OLD", "old"},
                                                                   {"RESULT.TXT", someList},
                                                                   {"RULES.TIE", rulesAB},
                                                                   {"result.fin", "<dir>"}}));
}

// Every line has rank 1, yet no key is needed, because rules that start with "#0:" hold no
// criterion to ask about. The ranks stay above 0 to the end of the file, so the 3000 lines make a
// single block of more than 39,000 bytes, far past the limit of 1000.
TEST(RunEnds, FinishedListPastTheDiskLimitIsReportedNotFinished) {
    TempFolder folder;
    folder.write("RULES.TIE", crlfLines({"P", "#0:"}));
    std::vector<std::string> lines;
    for (int at = 0; at < 3000; ++at) lines.push_back("  1 entry " + std::to_string(at));
    folder.write("RESULT.TXT", crlfLines(lines));
    script::Transcript run = runToolWithFileLimit(folder, {}, 1000);
    EXPECT_EQ(run.status, platform::exitFailure);
    std::string shown = screenText(run.final);
    EXPECT_PRED2(endsWith, shown, "***Error: Unable to write to this disk!");
    EXPECT_EQ(shown.find("Finished"), std::string::npos);
    EXPECT_EQ(folder.read("RESULT.TXT"), crlfLines(lines));
    // The one block did not fit whole: nothing of it stays.
    EXPECT_EQ(folder.read("RESULT.FIN"), "");
}

// Each block is ten ranks without a tie and the blank line that ends it. The blocks go out while
// they are being read, so this checks that a failed write cuts the file back to the end of a block
// and not to wherever the disk filled up.
TEST(RunEnds, AFinishedListCutByTheDiskEndsWithAWholeBlock) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    std::string list;
    std::vector<std::size_t> blockEnds;
    for (int block = 0; block < 300; ++block) {
        for (int member = 1; member <= 10; ++member)
            list += rightAligned(member, 3) + " block " + std::to_string(block) + " member " + std::to_string(member) + "\r\n";
        list += "\r\n";
        // The offset just past each block's blank line, the places where a cut list may end.
        blockEnds.push_back(list.size());
    }
    folder.write("RESULT.TXT", list);
    for (rlim_t limit : {1000u, 70000u}) {
        // Puts an empty list in place of what the previous round left, so both limits start from
        // the same bytes under this name.
        folder.write("RESULT.FIN", "");
        script::Transcript run = runToolWithFileLimit(folder, {}, limit);
        EXPECT_EQ(run.status, platform::exitFailure) << limit;
        std::size_t whole = 0;
        // Finds the last block that fits whole. The first ten blocks take 223 bytes each, so with
        // a limit of 1000 four of them fit, 892 bytes, and the fifth would end at 1115. With 70000
        // it is 292 blocks and 69,856 bytes of the 71,800.
        for (std::size_t end : blockEnds)
            if (end <= limit) whole = end;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print tens of thousands of bytes on
        // a mismatch.
        EXPECT_TRUE(folder.read("RESULT.FIN") == list.substr(0, whole)) << limit;
    }
}

// The 200 headings come to more than 3200 bytes and may still sit in the writer when the tie is
// read. processBlocks flushes before a block with a tie, so the limit of 100 has to show itself
// there, before the operator spends effort on scores that cannot be saved.
TEST(RunEnds, AWriteFailureIsReportedBeforeTheNextDialog) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    std::vector<std::string> lines;
    for (int at = 0; at < 200; ++at) lines.push_back("Heading line " + std::to_string(at));
    lines.push_back("  1 Anna");
    lines.push_back("  1 Bert");
    folder.write("RESULT.TXT", crlfLines(lines));
    script::Transcript run = runToolWithFileLimit(folder, keysOf("t"), 100);
    EXPECT_EQ(run.status, platform::exitFailure);
    EXPECT_TRUE(run.waits.empty()); // no dialog was shown
    EXPECT_NE(screenText(run.final).find("***Error: Unable to write to this disk!"), std::string::npos);
}

// Three blocks, each with one tie.
const std::string threeBlocks =
    crlfLines({"  1 Anna", "  1 Bert", "Group 2", "  1 Carl", "  1 Dora", "Group 3", "  1 Emil", "  1 Fred", "end"});
// A line without a rank closes the block before it, which is why "Group 3" belongs here and not to
// the third block. Bert's 9 beats Anna's 0, so he comes first and she drops to rank 2; the second
// tie was accepted, so its lines carry no score.
const std::string firstTwoBlocks =
    crlfLines({"  1 Bert A   9", "  2 Anna A   0", "Group 2", "  1 Carl", "  1 Dora", "Group 3"});

TEST(RunEnds, CtrlCInTheDialogOfTheThirdBlock) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", threeBlocks);
    // Enter passes Anna by with her score at 0, 9 goes to Bert, t closes that tie and a accepts
    // the next one. The 5 is typed in the third dialog, and Ctrl-C follows before anything
    // confirms it.
    script::Transcript run = runTool(folder, keysOf("\r9ta5\x03"));
    EXPECT_EQ(run.status, platform::exitInterrupted);
    EXPECT_FALSE(run.ranOutOfKeys);
    EXPECT_EQ(folder.read("RESULT.FIN"), firstTwoBlocks);
    EXPECT_EQ(folder.read("RESULT.TXT"), threeBlocks);
    // The dialog as it stood.
    std::string shown = screenText(run.final);
    // Ctrl-C adds no message of its own here, so the dialog's prompt is still the last text on the
    // screen.
    EXPECT_PRED2(endsWith, shown, "alternatives: a number, up/down, next Tie, next Criterion, Accept tie");
    // Emil's row has to show 0 still, although the 5 had been typed.
    EXPECT_NE(shown.find("  1 Emil:      0"), std::string::npos);
}

TEST(RunEnds, AKilledRunLeavesEveryFinishedBlockOnDisk) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", threeBlocks);
    // The keys run out in the third dialog: the child is gone without closing anything.
    script::Transcript run = runTool(folder, keysOf("\r9ta"));
    // True here by intent, unlike in most tests: the run was cut off while waiting for a fifth
    // key. The two blocks can be on disk only because they were flushed before the third dialog
    // opened.
    EXPECT_TRUE(run.ranOutOfKeys);
    EXPECT_EQ(folder.read("RESULT.FIN"), firstTwoBlocks);
}

// The last tie is left with t and no scores, which differs from accepting it: both lines keep
// their rank but get the criterion's text with 0. RESULT.OLD stays as it was because there was no
// earlier RESULT.FIN to take its place.
TEST(RunEnds, NormalEnd) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", threeBlocks);
    folder.write("RESULT.OLD", "old");
    script::Transcript run = runTool(folder, keysOf("\r9tat"));
    EXPECT_EQ(run.status, platform::exitNormal);
    EXPECT_FALSE(run.ranOutOfKeys);
    std::string shown = screenText(run.final);
    EXPECT_PRED2(endsWith, shown, "Accept tie\n\nnext Tie:\n\nFinished.  New file is RESULT.FIN");
    // The screen has scrolled by now, so the blank lines after the closing message leave the
    // cursor on the bottom row.
    EXPECT_EQ(run.final.cursorRow, platform::screenRows - 1);
    // A finished run leaves neither TIES.RUN nor RESULT.CUT, and the whole-folder comparison would
    // show either.
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{
                                   {"RESULT.FIN", firstTwoBlocks + crlfLines({"  1 Emil A   0", "  1 Fred A   0", "end"})},
                                   {"RESULT.OLD", "old"},
                                   {"RESULT.TXT", threeBlocks},
                                   {"RULES.TIE", rulesAB}}));
}

// ---- the earlier finished list ----

// How the files stand before a run over listWithoutTie, and after it.
struct EarlierCase {
    const char* name;
    // Builds the earlier lists alone; the test writes the rules and the list itself, the same for
    // each case.
    void (*prepare)(const TempFolder& folder);
    std::map<std::string, std::string> after; // besides RESULT.TXT and RULES.TIE
};

// Gives one list two names, so that keeping RESULT.FIN as RESULT.OLD means moving a file onto
// itself or onto a link to itself. The text "first list" has to survive that.
void linkNames(const TempFolder& folder, const char* real, const char* second, bool symbolic) {
    folder.write(real, "first list");
    nameAgain(folder, real, second, symbolic);
}

// A single rule is put through different starting points: whatever list RESULT.FIN leads to ends
// up under the name of RESULT.OLD, and where it leads to no list, RESULT.OLD is left alone.
TEST(EarlierList, IsKeptAsResultOld) {
    const EarlierCase cases[] = {
        {"it replaces an older RESULT.OLD",
         [](const TempFolder& folder) {
             folder.write("RESULT.FIN", "first list");
             folder.write("RESULT.OLD", "older list");
         },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "first list"}}},
        {"without an earlier list RESULT.OLD stays",
         [](const TempFolder& folder) { folder.write("RESULT.OLD", "older list"); },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "older list"}}},
        {"result.old keeps its spelling",
         [](const TempFolder& folder) {
             // A name already in the folder keeps its spelling when it is replaced, hence
             // result.old afterwards, while the new finished list is always made as RESULT.FIN.
             folder.write("Result.Fin", "first list");
             folder.write("result.old", "older list");
         },
         {{"RESULT.FIN", listWithoutTie}, {"result.old", "first list"}}},
        {"RESULT.FIN a second name of RESULT.OLD",
         [](const TempFolder& folder) { linkNames(folder, "RESULT.OLD", "RESULT.FIN", false); },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "first list"}}},
        {"RESULT.FIN a link to RESULT.OLD",
         [](const TempFolder& folder) { linkNames(folder, "RESULT.OLD", "RESULT.FIN", true); },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "first list"}}},
        {"RESULT.OLD a link to RESULT.FIN",
         [](const TempFolder& folder) { linkNames(folder, "RESULT.FIN", "RESULT.OLD", true); },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "first list"}}},
        {"RESULT.FIN a link to a device holds no list",
         [](const TempFolder& folder) {
             // A device is no regular file, so there is nothing to keep. The link has to make way
             // for a real RESULT.FIN and must not push the older list out.
             ASSERT_EQ(::symlink("/dev/null", folder.at("RESULT.FIN").c_str()), 0);
             folder.write("RESULT.OLD", "older list");
         },
         {{"RESULT.FIN", listWithoutTie}, {"RESULT.OLD", "older list"}}},
        {"RESULT.FIN a link that leads nowhere holds no list",
         [](const TempFolder& folder) { ASSERT_EQ(::symlink("gone", folder.at("RESULT.FIN").c_str()), 0); },
         {{"RESULT.FIN", listWithoutTie}}},
    };
    for (const EarlierCase& example : cases) {
        TempFolder folder;
        folder.write("RULES.TIE", rulesAB);
        folder.write("RESULT.TXT", listWithoutTie);
        example.prepare(folder);
        script::Transcript run = runTool(folder, {});
        EXPECT_EQ(run.status, platform::exitNormal) << example.name;
        // A copy, because the two files common to all cases are added to it and the table is
        // const.
        std::map<std::string, std::string> expected = example.after;
        expected["RESULT.TXT"] = listWithoutTie;
        expected["RULES.TIE"] = rulesAB;
        EXPECT_EQ(folder.contents(), expected) << example.name;
    }
}

// The folder's files with the run record taken out, once its line was found to say `step`.
std::map<std::string, std::string> withoutRecord(const TempFolder& folder, const std::string& step) {
    // The record holds the number of a process, which differs from run to run, so it cannot be
    // part of an exact comparison. It is checked by its fixed beginning and end, then taken out,
    // and the caller compares the rest exactly.
    std::map<std::string, std::string> files = folder.contents();
    auto record = files.find("TIES.RUN");
    EXPECT_NE(record, files.end()) << "no record, " << step << " expected";
    // Without this return, the lines below would read through the end iterator. An ASSERT cannot
    // do the job, because it needs a function that returns nothing.
    if (record == files.end()) return files;
    const std::string& line = record->second;
    EXPECT_TRUE(line.starts_with("ties run record, process ") && line.ends_with(", step: " + step + "\r\n"))
        << line;
    files.erase(record);
    return files;
}

// RESULT.OLD is the last list a run finished, whatever runs come after it and however they end: a
// cut run's RESULT.FIN goes to RESULT.CUT at the next run, never over it.
TEST(EarlierList, IsTheLastFinishedListAfterCutRunsInARow) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", threeBlocks);
    // Score 9 for Bert, accept the second tie, and leave the third at 0: the keys that finish a
    // run over threeBlocks.
    const std::vector<int> settleAll = keysOf("\r9tat");
    ASSERT_EQ(runTool(folder, settleAll).status, platform::exitNormal);
    const std::string firstList = folder.read("RESULT.FIN");
    // The folder as it should stand, carried from run to run and changed only where a run should
    // change it. The first finished list is expected as RESULT.OLD from here on.
    std::map<std::string, std::string> files = {{"RESULT.OLD", firstList}, {"RESULT.TXT", threeBlocks}, {"RULES.TIE", rulesAB}};

    // Broken off at its first tie: nothing finished, and the record says so.
    script::Transcript second = runTool(folder, keysOf("\x03"));
    EXPECT_EQ(second.status, platform::exitInterrupted);
    EXPECT_FALSE(everShown(second, "RESULT.CUT"));
    // Empty, because the first block already has a tie: the file had been made, but no block was
    // done when Ctrl-C came.
    files["RESULT.FIN"] = "";
    EXPECT_EQ(withoutRecord(folder, "writing"), files);

    // Broken off after its first block: the cut list before it is kept as RESULT.CUT.
    script::Transcript third = runTool(folder, keysOf("\r9t\x03"));
    EXPECT_EQ(third.status, platform::exitInterrupted);
    // The notice has to stand between the criteria and the first dialog, since openResultFiles
    // moves the cut list after the criteria are listed and before any block is read.
    EXPECT_TRUE(everShown(third, "Criterion # 1: (h) A ___\n\nRESULT.FIN of a run that did not finish is now RESULT.CUT\n\n\nData entry"))
        << screenText(third.final);
    const std::string firstBlock = crlfLines({"  1 Bert A   9", "  2 Anna A   0", "Group 2"});
    // What the second run left, an empty list, is now the cut one.
    files["RESULT.CUT"] = "";
    files["RESULT.FIN"] = firstBlock;
    EXPECT_EQ(withoutRecord(folder, "writing"), files);

    // Finished: the cut list before it replaces the older one; RESULT.OLD is still the first list.
    script::Transcript fourth = runTool(folder, settleAll);
    EXPECT_EQ(fourth.status, platform::exitNormal);
    // The third run's list replaces the empty one: RESULT.CUT holds the latest cut list and does
    // not collect them.
    files["RESULT.CUT"] = firstBlock;
    files["RESULT.FIN"] = firstList;
    // No record is expected any more, because the run that finished took it away. That is what
    // makes the fifth run treat RESULT.FIN as a finished list.
    EXPECT_EQ(folder.contents(), files);

    // A run after a finished one keeps that as RESULT.OLD, as ever; RESULT.CUT stays.
    script::Transcript fifth = runTool(folder, settleAll);
    EXPECT_EQ(fifth.status, platform::exitNormal);
    EXPECT_FALSE(everShown(fifth, "RESULT.CUT"));
    // The fourth run's list moves here. The same keys over the same list gave it the same bytes as
    // the first, so the expected value does not change.
    files["RESULT.OLD"] = firstList;
    EXPECT_EQ(folder.contents(), files);
}

// What the next run makes of a record an earlier run left, as a kill leaves it at each step.
TEST(EarlierList, ARecordLeftBehindTellsWhetherRESULTFINIsCut) {
    struct RecordCase {
        const char* name;
        // The bytes of TIES.RUN as an earlier run left them.
        std::string line;
        // Whether the next run should treat RESULT.FIN as cut, and so move it to RESULT.CUT and
        // not to RESULT.OLD.
        bool cut;
    };
    // The record says "writing" before RESULT.FIN is made, so an empty record or "started" means
    // the list there is still the earlier, finished one. A line the tool does not know counts as
    // cut: that way RESULT.OLD is not replaced by a list of unknown state.
    const RecordCase cases[] = {
        {"killed before its first line", "", false},
        {"killed before RESULT.FIN", "ties run record, process      12345, step: started\r\n", false},
        {"killed while writing", "ties run record, process      12345, step: writing\r\n", true},
        {"a line of another making", "my notes\r\n", true},
    };
    for (const RecordCase& example : cases) {
        TempFolder folder;
        folder.write("RULES.TIE", rulesAB);
        folder.write("RESULT.TXT", listWithoutTie);
        folder.write("RESULT.FIN", "earlier list");
        folder.write("RESULT.OLD", "older list");
        folder.write("TIES.RUN", example.line);
        script::Transcript run = runTool(folder, {});
        EXPECT_EQ(run.status, platform::exitNormal) << example.name;
        std::map<std::string, std::string> expected = {
            {"RESULT.FIN", listWithoutTie}, {"RESULT.TXT", listWithoutTie}, {"RULES.TIE", rulesAB}};
        // For a cut list RESULT.OLD must keep "older list"; otherwise "earlier list" replaces it,
        // and "older list" is gone from the folder.
        if (example.cut) {
            expected["RESULT.CUT"] = "earlier list";
            expected["RESULT.OLD"] = "older list";
        } else {
            expected["RESULT.OLD"] = "earlier list";
        }
        EXPECT_EQ(folder.contents(), expected) << example.name;
        EXPECT_EQ(everShown(run, "is now RESULT.CUT"), example.cut) << example.name;
    }
}

// A cut run's record stays through runs that end before the lists: only the run that moves the cut
// list acts on it.
TEST(EarlierList, ACutRunsRecordOutlastsARunThatEndsAtTheRules) {
    // The folder has no rules, so q ends the run at the first choice, after it has taken the
    // folder. Had it changed the line to a step of its own, the next run would move the cut list
    // to RESULT.OLD, over the last finished one.
    TempFolder folder;
    folder.write("RESULT.TXT", threeBlocks);
    folder.write("RESULT.FIN", "cut list");
    const std::string line = "ties run record, process      12345, step: writing\r\n";
    folder.write("TIES.RUN", line);
    const auto before = folder.contents();
    EXPECT_EQ(runTool(folder, keysOf("q")).status, platform::exitNormal);
    EXPECT_EQ(folder.contents(), before);
}

// ---- the rules file being made ----

TEST(RulesFileBeingMade, OnlyTheToolsOwnLeftoverIsRemoved) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", listWithoutTie);
    // The user's own backups, whatever their names, and what only looks like the tool's file.
    const std::vector<std::string> others = {"RULES.TIE.BACKUP", "RULES.TIE.2025v2", "RULES.TIE.a1B2c3",
                                             "RULES.TIE.XXXXXX", "rules.tie.a1b2c3", "ties.new", "TIES.NEW.bak"};
    for (const std::string& name : others) folder.write(name, "mine");
    // Rules broken off in the middle, as a run killed while saving would leave them.
    folder.write("TIES.NEW", "Parameters: half");
    script::Transcript run = runTool(folder, {});
    EXPECT_EQ(run.status, platform::exitNormal);
    std::map<std::string, std::string> expected = {
        {"RESULT.FIN", listWithoutTie}, {"RESULT.TXT", listWithoutTie}, {"RULES.TIE", rulesAB}};
    for (const std::string& name : others) expected[name] = "mine";
    EXPECT_EQ(folder.contents(), expected);

    // Only a regular file of that name is the tool's: a folder or a link stays.
    for (bool folderOfThatName : {true, false}) {
        TempFolder beside;
        beside.write("RULES.TIE", rulesAB);
        beside.write("RESULT.TXT", listWithoutTie);
        if (folderOfThatName) {
            ASSERT_EQ(::mkdir(beside.at("TIES.NEW").c_str(), 0755), 0);
        } else {
            // The link leads to the rules in use, so the case also shows that the run still reads
            // them and ends normally.
            ASSERT_EQ(::symlink("RULES.TIE", beside.at("TIES.NEW").c_str()), 0);
        }
        EXPECT_EQ(runTool(beside, {}).status, platform::exitNormal);
        EXPECT_EQ(beside.contents().count("TIES.NEW"), 1u) << folderOfThatName;
    }
}

// The rules file is made once the parameters are typed: a run gone at any earlier moment, without
// a chance to clean up, leaves nothing of it behind.
TEST(RulesFileBeingMade, NoneStandsWhileTheDialogWaits) {
    // The three strings run out at the empty parameters line, in the middle of typing it, and at
    // the question how many criteria to save.
    for (const std::string keys : {"da\rhs1", "da\rhs1par", "da\rhs"}) {
        TempFolder folder;
        folder.write("RESULT.TXT", someList);
        script::Transcript run = runTool(folder, keysOf(keys));
        // Makes sure the run was cut off at a prompt. Had it ended by itself, an empty folder
        // would prove nothing about an abrupt end.
        EXPECT_TRUE(run.ranOutOfKeys) << keys;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"RESULT.TXT"}) << keys;
    }
}

// Where the system makes no file without a name, the rules are written as TIES.NEW: saved, it is
// RULES.TIE and nothing is left; a write that fails leaves nothing either, in both ways.
class RulesFileMadeAs : public ::testing::TestWithParam<bool> {
protected:
    // The switch is set in the test process before the run starts, and the run takes it over. The
    // parameter true means that files without a name are refused.
    void SetUp() override { platform::refuseUnnamedFilesForTest(GetParam()); }
    // The switch belongs to the whole process, so it has to be put back or the tests that follow
    // would save their rules the other way.
    void TearDown() override { platform::refuseUnnamedFilesForTest(false); }
};

TEST_P(RulesFileMadeAs, LeavesOnlyRULESTIEWhenWholeAndNothingElse) {
    // 30 bytes: 17 for the parameters line, 8 for the criterion and 5 for the end line. The limit
    // of 20 therefore falls within the criterion line, and 28 within the last one.
    const std::string saved = crlfLines({"Parameters: par", "#1:h:a", "#0:"});
    struct SaveCase {
        const char* name;
        rlim_t fileLimit;
        // RULES.TIE starts as a link that leads nowhere, so a failed save has to leave the link
        // itself in place.
        bool danglingLink;
        // Whether the save succeeds, and with it the whole run, since the list has no tie to ask
        // about.
        bool whole;
    };
    for (const SaveCase& example : {SaveCase{"saved", RLIM_INFINITY, false, true},
                                    SaveCase{"over a link that leads nowhere", RLIM_INFINITY, true, true},
                                    SaveCase{"a write that fails", 20, false, false},
                                    SaveCase{"a write that fails over a link", 28, true, false}}) {
        TempFolder folder;
        folder.write("RESULT.TXT", listWithoutTie);
        if (example.danglingLink) {
            ASSERT_EQ(::symlink("gone", folder.at("RULES.TIE").c_str()), 0);
        }
        // Includes the link, if there is one, so a failed case can be held to exactly this state.
        const auto before = folder.contents();
        script::Transcript run = runToolWithFileLimit(folder, keysOf("da\rhs1par\r"), example.fileLimit);
        EXPECT_EQ(run.status, example.whole ? platform::exitNormal : platform::exitFailure) << example.name;
        std::map<std::string, std::string> expected = before;
        if (example.whole) {
            expected["RULES.TIE"] = saved;
            expected["RESULT.FIN"] = listWithoutTie;
        }
        // Neither TIES.NEW nor the link's target "gone" may show up, whichever way the file was
        // made.
        EXPECT_EQ(folder.contents(), expected) << example.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RulesFileMadeAs, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& test) {
    // Bool() runs the suite with false and true, and these names tell which way of making the file
    // failed.
    return std::string(test.param ? "TIESNEW" : "FileWithoutAName");
});

// ---- the run sequence ----

TEST(RunSequence, BannersThenCriteriaThenTheFirstDialogWithoutAQuestion) {
    TempFolder folder;
    folder.write("RULES.TIE", crlfLines({"Parameters: x", "#1:h:Inner tens ___", "#2:l:Time __:__", "#0:"}));
    folder.write("RESULT.TXT", crlfLines({"  3 Anna", "  3 Bert"}));
    script::Transcript run = runTool(folder, keysOf("a"));
    ASSERT_FALSE(run.waits.empty());
    // Row 4, because writeBanners puts four line feeds before the banner. It is read from the
    // screen and put back into the expected text, so its wording can change without touching this
    // test.
    std::string banner = testkit::trimmedRow(run.waits[0], 4);
    EXPECT_FALSE(banner.empty());
    // The whole first screen is compared, so a prompt that slipped in before the dialog would be
    // seen. The entries are set to the right: 55 blanks and the 16 characters of "  3 Anna:
    // 0" end at column 71. Two criteria are listed, but the dialog opens with the first alone.
    EXPECT_EQ(screenText(run.waits[0]), "\n\n\n\n" + banner +
                                            "\n\n\nTIES - resolution of ties in result list\n\n\n"
                                            "Criterion # 1: (h) Inner tens ___\nCriterion # 2: (l) Time __:__\n\n\n"
                                            "Data entry for criterion 1: Inner tens ___\n\n" +
                                            std::string(55, ' ') + "  3 Anna:      0\n" + std::string(55, ' ') +
                                            "  3 Bert:      0\n\n"
                                            "alternatives: a number, up/down, next Tie, next Criterion, Accept tie");
}

TEST(RunSequence, TheDefinitionDialogAsTheOperatorSeesIt) {
    TempFolder folder;
    folder.write("RESULT.TXT", "");
    // The x is no direction, so it is shown and the prompt waits on until L. Enter then goes on to
    // criterion 2, "two" with h completes it, and s with 1 saves just the first of the two.
    script::Transcript run = runTool(folder, keysOf("dTime __\rxL\rtwo\rhs1\r"));
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(run.ranOutOfKeys);
    // The dialog is longer than the screen, so its parts are looked for on the screens of the
    // separate waits and not on the last one.
    EXPECT_TRUE(everShown(run, "please choose:\n\n d: Define rules now\n q: Quit\n\nd\n\n"
                               "--------------------------------------------Criterion 1:\n\n"
                               "Text with criterion score digits indicated as ___:\n123456789012345678901234567890\n"
                               "Time __\n\n\nh: High score is best\nl: Low score is best"));
    EXPECT_TRUE(everShown(run, "l: Low score is best\nxL\n\n"
                               "Select next criterion:\nEnter: Next in sequence\n  1-9: Direct choice of criterion "
                               "number\n    s: Stop defining criterions, save definitions\n    q: Quit, discard "
                               "definitions\n\n\n--------------------------------------------Criterion 2:\n\n"
                               "Text with criterion score digits indicated as ___:\n123456789012345678901234567890"));
    std::string shown = screenText(run.final);
    // Two criteria were defined and one saved, and the list printed afterwards shows one: the run
    // goes on with what was saved, not with what was typed.
    EXPECT_PRED2(endsWith, shown,
                 "    q: Quit, discard definitions\ns\n\nSeems that 2 criteria were defined.\n"
                 "How many shall be saved?\n1\n\n"
                 "If you want to define standard values for parameters,\n"
                 "you may write them on this line: (Or just press Enter)\n\n"
                 "Criterion # 1: (l) Time __\n\n\nFinished.  New file is RESULT.FIN");
}

// The loop in processBlocks runs once even here, reading an empty block at the end of the file.
// The finished list still has to be made, so its being there is checked apart from its being
// empty.
TEST(RunSequence, AnEmptyListGivesAnEmptyFinishedList) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", "");
    script::Transcript run = runTool(folder, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lastText(run), "Finished.  New file is RESULT.FIN");
    EXPECT_EQ(folder.read("RESULT.FIN"), "");
    EXPECT_TRUE(folder.exists("RESULT.FIN"));
}

// Files that are read keep the spelling they have, and files the tool makes get its own.
// Result.Fin is therefore found as the earlier list and moved to RESULT.OLD, and the new one is
// RESULT.FIN.
TEST(RunSequence, NamesInAnyCaseAreUsedUnderTheirOwnSpelling) {
    TempFolder folder;
    folder.write("Rules.Tie", rulesAB);
    folder.write("result.txt", crlfLines({"  1 a", "  1 b"}));
    folder.write("Result.Fin", "old");
    script::Transcript run = runTool(folder, keysOf("t"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{"RESULT.FIN", crlfLines({"  1 a A   0", "  1 b A   0"})},
                                                                   {"RESULT.OLD", "old"},
                                                                   {"Rules.Tie", rulesAB},
                                                                   {"result.txt", crlfLines({"  1 a", "  1 b"})}}));
}

TEST(RunSequence, SavingNoCriteriaCopiesTheList) {
    TempFolder folder;
    // Has two ties, line feeds without carriage returns and no line end after the last line. With
    // no criteria the ties raise no dialog, but the copy still gets CR LF throughout, the last
    // line included.
    std::string list = "Title\n  1 a\n  1 b\n\n\n  2 c\n  2 d";
    folder.write("RESULT.TXT", list);
    script::Transcript run = runTool(folder, keysOf("da\rhs0\r"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(folder.read("RULES.TIE"), "Parameters: \r\n#0:\r\n");
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({"Title", "  1 a", "  1 b", "", "", "  2 c", "  2 d"}));
    EXPECT_EQ(folder.read("RESULT.TXT"), list);
    EXPECT_EQ(screenText(run.final).find("Criterion #"), std::string::npos);
}

TEST(RunSequence, TheDefinedCriteriaAreUsedAtOnce) {
    TempFolder folder;
    folder.write("RESULT.TXT", crlfLines({"  2 a", "  2 b"}));
    // The first criterion gets 1 for both entries, so they are still tied and the second is asked.
    // There a gets 3 and b gets 4, and as low is best, a stays ahead.
    script::Transcript run = runTool(folder, keysOf("dfirst ___\rh\rsecond __\rls2\r") + keysOf("1\r1t3\r4t"));
    EXPECT_EQ(run.status, 0);
    // Only the criterion that settled the tie is added to the lines, its two underscores filled by
    // a score two columns wide.
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({"  2 a second  3", "  3 b second  4"}));
}

// ---- the keyboard ----

// Key codes as numbers, blank between them.
std::string codesText(const std::vector<int>& codes) {
    std::string text;
    for (int code : codes) text += (text.empty() ? "" : " ") + std::to_string(code);
    return text;
}

// Keys without a character come as minus their scan codes, named through the platform's key names.
TEST(Keyboard, ReadKeyGivesMinusTheScanCodeAndSmallLetters) {
    // The arrow and delete keys send no character, and the minus keeps their scan codes apart from
    // character codes: 72 would otherwise be read as 'H'.
    EXPECT_EQ(codeReadFor(keys::up), -72);
    EXPECT_EQ(codeReadFor(keys::down), -80);
    EXPECT_EQ(codeReadFor(keys::del), -83);
    EXPECT_EQ(codeReadFor(keys::enter), 13);
    const std::vector<int> typed = {keys::up, keys::down, keys::del, keys::f1, 'A', 'z', keys::enter, keys::backspace, keys::ctrlC};
    script::Transcript run = script::run(typed, [&typed] {
        startConsole();
        std::vector<int> read;
        for (std::size_t at = 0; at < typed.size(); ++at) read.push_back(readKey());
        // What the run keeps in memory is out of the test's reach, so the codes are written to the
        // screen and read back from there.
        putText(codesText(read));
    });
    EXPECT_EQ(run.status, platform::exitNormal);
    EXPECT_FALSE(run.ranOutOfKeys);
    // 'A' comes back as 'a', while Enter, backspace and Ctrl-C keep their own codes. Ctrl-C is an
    // ordinary key at this level; what ends a run is the code that reads it.
    EXPECT_EQ(screenText(run.final),
              codesText({-72, -80, -83, -59, 'a', 'z', keys::enter, keys::backspace, keys::ctrlC}));
}

TEST(Keyboard, ReadKeyEchoShowsOnlyCharactersAndEnterGoesToColumnZero) {
    const std::vector<int> typed = {keys::up, 'A', keys::del, keys::enter};
    script::Transcript run = script::run(typed, [&typed] {
        startConsole();
        // Puts the echo away from the left edge, so that a character shown at column 10 and a
        // return to column 0 can be told apart.
        gotoRowCol(3, 10);
        std::vector<int> read;
        for (std::size_t at = 0; at < typed.size(); ++at) read.push_back(readKeyEcho());
        putText("!");
        gotoRowCol(5, 0);
        putText(codesText(read));
    });
    EXPECT_EQ(run.status, platform::exitNormal);
    // The A stands at column 10, where the cursor was, so the arrow before it showed nothing and
    // moved nothing. The "!" written after Enter is at column 0 of the same row: Enter returns the
    // cursor but does not go down a line.
    EXPECT_EQ(trimmedRow(run.final, 3), "!         A");
    // Unlike readKey, the echoing read gives the capital back as typed, which is why getCriteria
    // passes the answer through smallLetter.
    EXPECT_EQ(trimmedRow(run.final, 5), codesText({-72, 'A', -83, keys::enter}));
}

// ---- the result list ----

TEST(ResultList, FourBlanksBeforeTheNumberAndTheNewRankOverIt) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", crlfLines({"    4 Anna", "    4 Bert"}));
    runTool(folder, keysOf("1\r2t"));
    // The rank is read from the fifth column but written into the first three, so the old number
    // stays beside the new one. Bert, with 2, takes rank 4 and Anna rank 5, both still showing the
    // old 4.
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({"  4 4 Bert A   2", "  5 4 Anna A   1"}));
}

TEST(ResultList, LinesLongerThan220AreKeptWhole) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    // The tied lines are 310 and 225 characters long and the heading 1000, so each is past 220,
    // and the letters at the end of the first would show a cut.
    std::string first = "  1 " + std::string(300, 'a') + "tail A";
    std::string second = "  1 " + std::string(221, 'b');
    std::string heading = std::string(1000, 'h');
    folder.write("RESULT.TXT", crlfLines({heading, first, second, heading}));
    script::Transcript run = runTool(folder, keysOf("1\r2t"));
    EXPECT_EQ(run.status, 0);
    // The second line won with 2 and goes first. From the other line the first three characters
    // are replaced by the new rank and the rest is kept to its last letter.
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({heading, second + " A   2", "  2" + first.substr(3) + " A   1", heading}));
}

TEST(ResultList, WithoutTiesTheFinishedListIsTheListWithCrLf) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    // Mixes both kinds of line end, blank lines, and a last line without any. The rank -1 is not
    // above 0, so that line ends a block as a heading would, and the 5 after it starts a new one.
    std::string list = "Results\n\n\n  1 a\r\n  2 b\n  3 c\n -1 d\n  5 e";
    folder.write("RESULT.TXT", list);
    script::Transcript run = runTool(folder, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.waits.empty());
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({"Results", "", "", "  1 a", "  2 b", "  3 c", " -1 d", "  5 e"}));
}

TEST(ResultList, LongListsKeepTheirOrderAcrossPassedAndResolvedBlocks) {
    // More than the reader holds at once, with ties here and there among blocks that pass through
    // unchanged, and one block whose line ends are line feeds only.
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    std::string list;
    std::string finished;
    int dialogs = 0;
    for (int block = 0; block < 1000; ++block) {
        // True for blocks 5, 202, 399, 596, 793 and 990, so six dialogs lie among 994 blocks that
        // pass straight through.
        bool tie = block % 197 == 5;
        std::string end = block == 500 ? "\n" : "\r\n";
        for (int member = 0; member < 50; ++member) {
            // In a block with a tie the second member gets rank 1 and not 2, which ties it with
            // the first. The third still has rank 3, as it should behind two that share first
            // place.
            int rank = tie && member == 1 ? 1 : member + 1;
            std::string line = rightAligned(rank, 3) + " block " + std::to_string(block) + " member " + std::to_string(member);
            list += line + end;
            // Leaving a dialog with t gives both tied members the score 0 and keeps their order,
            // so only those two lines differ from the list.
            finished += line + (tie && member < 2 ? " A   0" : "") + "\r\n";
        }
        list += "Heading " + std::to_string(block) + end;
        finished += "Heading " + std::to_string(block) + "\r\n";
        dialogs += tie;
    }
    folder.write("RESULT.TXT", list);
    script::Transcript run = runTool(folder, keysOf(std::string(static_cast<std::size_t>(dialogs), 't')));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(static_cast<int>(run.waits.size()), dialogs);
    // Guards the test itself: a list that shrank would no longer be read in several pieces.
    EXPECT_GT(list.size(), 1000000u);
    EXPECT_TRUE(folder.read("RESULT.FIN") == finished);
    EXPECT_TRUE(folder.read("RESULT.TXT") == list);
}

// The text rules applied line by line, with no ties broken: what RESULT.FIN must hold.
std::vector<std::string> linesByTheRules(const std::string& bytes) {
    // Character 26 ends the text and what follows is dropped. Without one, find gives npos and
    // substr keeps everything.
    std::string text = bytes.substr(0, bytes.find('\x1a'));
    // Carriage returns are dropped wherever they stand, so "1\r2" reads as "12", and returns after
    // the last line feed make no further line.
    std::erase(text, '\r');
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Stops at the end of the text, so a closing line feed adds no empty line, while "a\n\n" still
    // gives "a" and one blank line.
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) feed = text.size();
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

// How many dialogs accepting every tie shows: each run of equal ranks in a block, twenty at a time.
int dialogsWhenAccepting(const std::vector<std::string>& lines) {
    int dialogs = 0;
    std::size_t at = 0;
    while (at < lines.size()) {
        std::vector<int> ranks;
        // Gathers one block. The line whose rank is not above 0 is taken in as its last, and since
        // that rank differs from the ones before it, it forms a group of one that shows no dialog.
        do ranks.push_back(readRankField(lines[at++]));
        while (ranks.back() > 0 && at < lines.size());
        for (std::size_t first = 0; first < ranks.size();) {
            std::size_t end = first + 1;
            while (end < ranks.size() && ranks[end] == ranks[first]) ++end;
            std::size_t run = end - first;
            // A dialog holds twenty entries, and a remainder of one has nobody left to be compared
            // with. So 20 equal ranks show one dialog, 21 also one, 22 two, and 45 three.
            dialogs += static_cast<int>(run / 20 + (run % 20 >= 2 ? 1 : 0));
            first = end;
        }
    }
    return dialogs;
}

TEST(ResultList, RandomListsComeBackLineByLineAndShowEveryTie) {
    const char* pieces[] = {"  1 ", "  1 ", "  2 ", " 12 ", "123 ", "1234", " -3 ", "+5 ", "- 4", "\t7 ", "    9 ",
                            "\r", "\r\r", "x", "Name ", " ", "\t", "\r 1", "1\r2", "\0", "\xff", "abc"};
    // A fixed seed, so each execution tests the same forty lists and a failing round can be run
    // again.
    std::mt19937 random(20261222);
    for (int round = 0; round < 40; ++round) {
        std::string list;
        std::size_t lines = 500 + random() % 3000;
        for (std::size_t line = 0; line < lines; ++line) {
            // Up to three pieces a line, so a rank may be followed by another rank, split by a
            // carriage return or missing altogether. Short lines with few different ranks make
            // long ties likely.
            for (std::size_t piece = random() % 4; piece > 0; --piece) list += pieces[random() % std::size(pieces)];
            if (random() % 50 == 0) list += std::string(random() % 400, 'L');
            list += random() % 3 == 0 ? "\n" : "\r\n";
        }
        if (round % 5 == 1) list += "  1 last line without its end";
        if (round % 3 == 0) list += "\r";
        // Puts the end character somewhere inside, so the rest of the list must vanish from the
        // finished file while RESULT.TXT keeps it.
        if (round % 7 == 2) list.insert(random() % list.size(), "\x1a");
        TempFolder folder;
        folder.write("RULES.TIE", rulesAB);
        folder.write("RESULT.TXT", list);
        std::vector<std::string> expected = linesByTheRules(list);
        int dialogs = dialogsWhenAccepting(expected);
        // Accepting changes no line, so the finished list has to equal the lines read. The number
        // of keys is worked out beforehand, so one dialog too many runs out of keys and one too
        // few shows in the count of waits.
        script::Transcript run = runTool(folder, keysOf(std::string(static_cast<std::size_t>(dialogs), 'a')));
        EXPECT_EQ(run.status, 0) << "round " << round;
        EXPECT_FALSE(run.ranOutOfKeys) << "round " << round;
        EXPECT_EQ(static_cast<int>(run.waits.size()), dialogs) << "round " << round;
        EXPECT_TRUE(folder.read("RESULT.FIN") == crlfLines(expected)) << "round " << round;
        EXPECT_TRUE(folder.read("RESULT.TXT") == list) << "round " << round;
    }
}

// ---- bad input ----

struct BadListCase {
    const char* name;
    std::string list;
    // What RESULT.FIN should hold. RulesFilesOfNonsense uses the struct in another way: there list
    // is the rules file, and this tells whether a criterion was found in it.
    std::string finished;
};

std::string everyByteButLineEnds() {
    std::string bytes;
    // The counter is an int because a char could not count to 256 and the loop would not end. Line
    // feed, carriage return and 26 are left out, since the reader gives each a meaning, which
    // leaves 253 bytes that have to pass through unchanged.
    for (int code = 0; code < 256; ++code)
        if (code != '\n' && code != '\r' && code != 26) bytes.push_back(static_cast<char>(code));
    return bytes;
}

TEST(BadInput, ListsWithoutTiesAreCopiedWhateverTheirBytes) {
    const std::string binary = everyByteButLineEnds();
    // The strings with NUL bytes are built with a length, since without it they would end at the
    // first NUL: 12 bytes go in and 14 come out, one carriage return added to each of two lines.
    // "\x1a" and "b\n" are separate literals because the b would otherwise be read as a further
    // hex digit.
    const BadListCase cases[] = {
        {"empty", "", ""},
        {"no line ends at all", "  1 only line", "  1 only line\r\n"},
        {"only line ends", "\n\n\r\n", "\r\n\r\n\r\n"},
        {"binary bytes", binary + "\n" + binary, binary + "\r\n" + binary + "\r\n"},
        {"NUL bytes", std::string("  1 a\0b\n\0\0\0\n", 12), std::string("  1 a\0b\r\n\0\0\0\r\n", 14)},
        {"a 100,000-character line", std::string(100000, 'x') + "\n  1 y", std::string(100000, 'x') + "\r\n  1 y\r\n"},
        {"character 26 ends it", "a\n\x1a" "b\n", "a\r\n"},
        {"carriage returns after the last line end", "  1 a\r\n  2 b\r\n\r\r", "  1 a\r\n  2 b\r\n"},
        {"carriage returns after a last line without its end", "  1 a\r\n  2 b\r", "  1 a\r\n  2 b\r\n"},
        {"a terminal's escape codes", "\x1b[2J\x1b[H\x07\x08\x0c\n", "\x1b[2J\x1b[H\x07\x08\x0c\r\n"},
    };
    for (const BadListCase& example : cases) {
        TempFolder folder;
        folder.write("RULES.TIE", rulesAB);
        folder.write("RESULT.TXT", example.list);
        script::Transcript run = runTool(folder, {});
        EXPECT_EQ(run.status, 0) << example.name;
        // Bytes such as 7 in the list must not reach the console as a sound.
        EXPECT_EQ(run.bells, 0) << example.name;
        EXPECT_EQ(lastText(run), "Finished.  New file is RESULT.FIN") << example.name;
        EXPECT_EQ(folder.read("RESULT.FIN"), example.finished) << example.name;
        EXPECT_EQ(folder.read("RESULT.TXT"), example.list) << example.name;
    }
}

// The lone carriage return comes after the last line end. Had it counted as a line, the finished
// list would end with an extra blank one.
TEST(BadInput, CarriageReturnsAtTheEndOfATiedBlockAreNoLine) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    folder.write("RESULT.TXT", "  1 a\r\n  1 b\r\n\r");
    script::Transcript run = runTool(folder, keysOf("t"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({"  1 a A   0", "  1 b A   0"}));
}

TEST(BadInput, ControlCodesInATieAreGlyphsOnly) {
    TempFolder folder;
    folder.write("RULES.TIE", crlfLines({"P", "#1:h:B\x07\x1b[2J", "#0:"}));
    // The length, 14, is given for both clarity and NUL bytes in its neighbour: the second line
    // holds two NULs and would be cut to its rank without its 7.
    std::string first = std::string("  1 \x1b[2J\x07\x08\x08\x08\x0c\t", 14);
    std::string second = std::string("  1 \0\0\x0b", 7);
    folder.write("RESULT.TXT", crlfLines({first, second}));
    script::Transcript run = runTool(folder, keysOf("5t"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bells, 0);
    const platform::Screen& dialog = run.waits[0];
    // Below the two entries comes a blank row and then the prompt, so the first entry is three
    // rows above it.
    int row = rowWith(dialog, "alternatives:") - 3;
    // Each code takes up one cell, so the row adds up to 80: 49 blanks, 14 characters, 8 for the
    // colon and score, and 9 blanks. A code that was obeyed would clear the screen or shift the
    // row.
    EXPECT_EQ(script::rowOf(dialog, row), std::string(49, ' ') + first + ":      0" + std::string(9, ' '));
    EXPECT_EQ(script::rowOf(dialog, row + 1), std::string(56, ' ') + second + ":      0" + std::string(9, ' '));
    EXPECT_EQ(rowWith(dialog, "Data entry for criterion 1: B\x07\x1b[2J"), row - 2);
    // The criterion has no underscores, so its text is added without a number. The first entry's 5
    // beats 0, so the second moves to rank 2.
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({first + " B\x07\x1b[2J", "  2" + second.substr(3) + " B\x07\x1b[2J"}));
}

TEST(BadInput, HugeTiedLinesUseTheLongForm) {
    TempFolder folder;
    folder.write("RULES.TIE", rulesAB);
    std::string huge = "  1 " + std::string(100000, 'z') + "ending";
    folder.write("RESULT.TXT", huge + "\n" + huge + "\n");
    script::Transcript run = runTool(folder, keysOf("2t"));
    EXPECT_EQ(run.status, 0);
    const platform::Screen& dialog = run.waits[0];
    int row = rowWith(dialog, "alternatives:") - 3;
    // A line too long for the row is shown by its first 51 characters and its last 6, with " ...
    // " between them. These 63 and the 8 for the colon and score end at column 71, as short
    // entries do.
    EXPECT_EQ(script::rowOf(dialog, row), huge.substr(0, 51) + " ...  ending:      0" + std::string(9, ' '));
    // The shortening is for the screen alone; the finished list has both lines in full.
    EXPECT_EQ(folder.read("RESULT.FIN"), crlfLines({huge + " A   2", "  2" + huge.substr(3) + " A   0"}));
}

TEST(BadInput, RulesFilesOfNonsense) {
    const BadListCase cases[] = {
        {"empty rules file", "", ""},
        {"binary rules file", everyByteButLineEnds() + "\n" + everyByteButLineEnds(), ""},
        {"nonsense after the end line", rulesAB + "#5:x:" + everyByteButLineEnds() + "\n#1:h:again\n", "A"},
        {"only line ends", "\n\n\n", ""},
    };
    for (const BadListCase& example : cases) {
        TempFolder folder;
        folder.write("RULES.TIE", example.list);
        folder.write("RESULT.TXT", crlfLines({"  1 a", "  1 b"}));
        // The key is typed in each case but read only where a criterion was found. With no
        // criteria the tie is left as it is and no dialog asks for it.
        script::Transcript run = runTool(folder, keysOf("t"));
        EXPECT_EQ(run.status, 0) << example.name;
        EXPECT_EQ(lastText(run), "Finished.  New file is RESULT.FIN") << example.name;
        // An empty expectation stands for no criteria, so the list is copied; otherwise both tied
        // lines get the score 0 of criterion A. In that case the nonsense after "#0:" must have
        // been ignored.
        std::string finished = example.finished.empty() ? crlfLines({"  1 a", "  1 b"})
                                                        : crlfLines({"  1 a A   0", "  1 b A   0"});
        EXPECT_EQ(folder.read("RESULT.FIN"), finished) << example.name;
        EXPECT_EQ(folder.read("RULES.TIE"), example.list) << example.name;
    }
}

// Such a file is there, only no file to read: it is refused, never taken for missing.
TEST(BadInput, FoldersAndDevicesNamedLikeTheFilesAreRefusedNotMissing) {
    TempFolder folder;
    // Both files are devices here, and the error names the rules because they are opened first.
    // The q would end the run normally if the missing-rules choice came up.
    ASSERT_EQ(::symlink("/dev/zero", folder.at("RESULT.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", folder.at("rules.tie").c_str()), 0);
    script::Transcript run = runTool(folder, keysOf("q"));
    EXPECT_EQ(run.status, platform::exitFailure);
    EXPECT_EQ(screenText(run.final).find("Can't find the file RULES.TIE"), std::string::npos);
    EXPECT_EQ(lastText(run), "***Error: Can't read RULES.TIE: Not a regular file");

    TempFolder other;
    other.write("RULES.TIE", rulesAB);
    ASSERT_EQ(::mkdir(other.at("result.txt").c_str(), 0755), 0);
    script::Transcript noList = runTool(other, {});
    EXPECT_EQ(noList.status, platform::exitFailure);
    EXPECT_EQ(lastText(noList), "***Error: Can't read RESULT.TXT: Is a directory");
}

// ---- one run per folder ----

// Another run holds the folder: this one ends before anything changes, its record included.
TEST(OneRunPerFolder, ASecondRunEndsAtOnceAndChangesNothing) {
    // Without rules a run could still stop at the missing-rules choice, so both ways are tried:
    // the folder has to be refused before the rules are looked for.
    for (bool withRules : {true, false}) {
        TempFolder folder;
        if (withRules) folder.write("RULES.TIE", rulesAB);
        folder.write("RESULT.TXT", someList);
        folder.write("RESULT.FIN", "first list");
        folder.write("TIES.RUN", "ties run record, process      12345, step: writing\r\n");
        int held = ::open(folder.at("TIES.RUN").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // The lock belongs to this one opening of the file, so the tool, which opens the record
        // anew, finds it taken even though this test started the tool.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const auto before = folder.contents();
        script::Transcript run = runTool(folder, {});
        EXPECT_EQ(run.status, platform::exitFailure);
        EXPECT_TRUE(run.waits.empty());
        EXPECT_EQ(lastText(run), "***Error: Another ties is running in this folder!");
        // The whole screen is compared: after the banners comes the refusal, with no criteria and
        // no choice between them.
        EXPECT_EQ(screenText(run.final),
                  "\n\n\n\nTie breaker for ranked result lists, version 2.0\n\n\nTIES - resolution of ties in result "
                  "list\n\n\n\n***Error: Another ties is running in this folder!");
        EXPECT_EQ(folder.contents(), before);
        ::close(held);

        // Once the other run is gone, its record is no lock.
        script::Transcript after = runTool(folder, keysOf(withRules ? "t" : "q"));
        // The record's line still says "writing" for another process, but the lock decides and it
        // went with the descriptor. The keys let the run get through the tie, or quit where there
        // are no rules.
        EXPECT_NE(lastText(after), "***Error: Another ties is running in this folder!");
    }
}

// ---- a folder that cannot be listed ----

// Mode 0333: names can be looked up but not listed. The names as the tool spells them are found, and
// the earlier finished list is kept as in any folder.
TEST(UnlistableFolder, FindsTheFilesAsTheirNamesAreSpelled) {
    struct Spelled {
        const char* rules;
        const char* list;
        const char* finished;
    };
    // Two spellings can be tried without a listing, all capitals and all small letters. Each set
    // uses one of them throughout.
    for (const Spelled& names : {Spelled{"RULES.TIE", "RESULT.TXT", "RESULT.FIN"}, Spelled{"rules.tie", "result.txt", "result.fin"}}) {
        TempFolder folder;
        folder.write(names.rules, rulesAB);
        folder.write(names.list, listWithoutTie);
        folder.write(names.finished, "first list");
        script::Transcript run = runToolUnprivileged(folder, {}, 0333);
        EXPECT_EQ(run.status, platform::exitNormal) << names.list << screenText(run.final);
        EXPECT_FALSE(everShown(run, "Can't find")) << names.list;
        // In the second round result.fin becomes RESULT.OLD, and the new list is made as
        // RESULT.FIN, so no small-letter name is left for it.
        EXPECT_EQ(folder.contents(), (std::map<std::string, std::string>{{names.rules, rulesAB},
                                                                       {names.list, listWithoutTie},
                                                                       {"RESULT.FIN", listWithoutTie},
                                                                       {"RESULT.OLD", "first list"}}))
            << names.list;
    }
}

// A rules file of another spelling cannot be seen there: new rules are made beside it, never over it.
TEST(UnlistableFolder, NewRulesNeverReplaceAFileThatIsThere) {
    // Mixed case is neither of the spellings the tool can try, so the run takes the rules for
    // missing and offers to define them.
    TempFolder folder;
    folder.write("Rules.Tie", rulesAB);
    folder.write("RESULT.TXT", someList);
    // After the rules are saved the run goes on to the tie of Bert and Carl, and Ctrl-C ends it in
    // that dialog.
    script::Transcript run = runToolUnprivileged(folder, keysOf("dSpeed __\rhs1\r\x03"), 0333);
    EXPECT_EQ(run.status, platform::exitInterrupted) << screenText(run.final);
    // Both files stand side by side, the user's unchanged and the new one under the tool's
    // spelling.
    EXPECT_EQ(folder.read("Rules.Tie"), rulesAB);
    EXPECT_EQ(folder.read("RULES.TIE"), crlfLines({"Parameters: ", "#1:h:Speed __", "#0:"}));
}

// ---- no list ----

// The line that warns of a missing list stands before the missing-rules choice only when there is
// no list at all: a list that is there but cannot be read is not missing.
TEST(NoList, IsSaidBeforeTheRulesChoiceOnlyWhenThereIsNone) {
    struct ListCase {
        const char* name;
        void (*prepare)(const TempFolder& folder);
        // Whether the warning is expected.
        bool said;
    };
    // A link that leads nowhere counts as no list. A folder of that name does count as something
    // there, and a run that went on would refuse it as unreadable.
    const ListCase cases[] = {
        {"a list", [](const TempFolder& folder) { folder.write("result.txt", someList); }, false},
        {"no list", [](const TempFolder&) {}, true},
        {"a link that leads nowhere", [](const TempFolder& folder) { ASSERT_EQ(::symlink("gone", folder.at("RESULT.TXT").c_str()), 0); }, true},
        {"a folder", [](const TempFolder& folder) { ASSERT_EQ(::mkdir(folder.at("RESULT.TXT").c_str(), 0755), 0); }, false},
    };
    for (const ListCase& example : cases) {
        TempFolder folder;
        example.prepare(folder);
        script::Transcript run = runTool(folder, keysOf("q"));
        EXPECT_EQ(run.status, platform::exitNormal) << example.name;
        EXPECT_EQ(everShown(run, noListLine + "\n\nCan't find the file RULES.TIE"), example.said) << example.name;
        // Looks for the opening words alone, so a warning shown at some other place, or broken
        // differently, is caught in the cases that expect none.
        EXPECT_EQ(everShown(run, "There is no RESULT.TXT"), example.said) << example.name;
    }
}

} // namespace
