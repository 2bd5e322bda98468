// Both programs under every signal a desk sends them: each one that ends a program restores the
// terminal first and ends with the signal's own status; a stop hands the terminal back to the shell
// for its duration; Ctrl+C at the too-small notice ends the program as it does elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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
const std::string jobShell = JOB_SHELL;
const std::string examples = E2E_SOURCE_DIR "/examples";

struct Program {
    const char* name;
    const std::string* path;
    const char* firstScreen; // text of its first question
};
const Program calculator{"vorlanx", &vorlanx, "Do you need instructions (Y/N) ? "};
// Without RULES.TIE the tool starts by offering to define the criteria.
const Program tieTool{"ties", &ties, " q: Quit"};

void PrintTo(const Program* program, std::ostream* out) { *out << program->name; }

// The tty's modes as they were, paste marks given up, the cursor shown and the colours back to the
// terminal's own.
void expectRestored(const testsupport::PtySession& term) {
    EXPECT_EQ(term.termiosChanges(), "");
    EXPECT_FALSE(term.pasteMarksAsked());
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.penForeground(), -1);
    EXPECT_EQ(term.penBackground(), -1);
}

struct UnixDesk : ::testing::Test {
    testsupport::ScratchFolder folder;
    testsupport::PtySession term;

    static void SetUpTestSuite() {
        // The crash signals would leave core files behind.
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    testsupport::PtyOptions options(int rows = 25, int cols = 80) {
        testsupport::PtyOptions o;
        o.rows = rows;
        o.cols = cols;
        o.workDir = folder.path.string();
        return o;
    }
    void SetUp() override {
        std::filesystem::copy_file(examples + "/RESULT.TXT", folder.path / "RESULT.TXT");
    }
};

struct Signal {
    int number;
    const char* name; // for the test's name: the same on every machine, whatever its numbers and language
};

struct Case {
    const Program* program;
    Signal signal;
};

std::string caseName(const Case& c) { return std::string(c.program->name) + "_" + c.signal.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << caseName(c); }

std::vector<Case> signalCases() {
    const Signal signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},     {SIGQUIT, "SIGQUIT"},
        {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},   {SIGVTALRM, "SIGVTALRM"},
        {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGPIPE, "SIGPIPE"},   {SIGIO, "SIGIO"},
        {SIGPWR, "SIGPWR"},   {SIGSYS, "SIGSYS"},   {SIGTRAP, "SIGTRAP"},   {SIGSEGV, "SIGSEGV"},
        {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},     {SIGABRT, "SIGABRT"},
        {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 5, "SIGRTMIN_5"}, {SIGRTMAX, "SIGRTMAX"}};
    std::vector<Case> cases;
    for (const Program* program : {&calculator, &tieTool})
        for (const Signal& signal : signals) cases.push_back({program, signal});
    return cases;
}

class Signalled : public UnixDesk, public ::testing::WithParamInterface<Case> {};

TEST_P(Signalled, RestoresTheTerminalAndEndsWithTheSignalsOwnStatus) {
    const Case& c = GetParam();
    ASSERT_TRUE(term.start(*c.program->path, {}, options()));
    ASSERT_TRUE(term.waitForText(c.program->firstScreen)) << term.screenText();
    term.signal(c.signal.number);
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    // The tool's own end owner reports a hang-up as 129, which a shell shows the same.
    EXPECT_TRUE(term.termSignal() == c.signal.number || (c.signal.number == SIGHUP && term.exitedWith(128 + SIGHUP)))
        << term.exitDescription();
    expectRestored(term);
    EXPECT_TRUE(term.contains(c.program->firstScreen)) << term.screenText();
}

INSTANTIATE_TEST_SUITE_P(Table, Signalled, ::testing::ValuesIn(signalCases()),
                         [](const ::testing::TestParamInfo<Case>& test) { return caseName(test.param); });

class JobStopped : public UnixDesk, public ::testing::WithParamInterface<const Program*> {
  protected:
    pid_t job = -1;
    void startJob() {
        const Program& program = *GetParam();
        ASSERT_TRUE(term.start(jobShell, {*program.path}, options()));
        ASSERT_TRUE(term.waitForText(program.firstScreen)) << term.screenText();
        std::size_t at = term.output().find("JOB ");
        ASSERT_NE(at, std::string::npos);
        job = std::atoi(term.output().c_str() + at + 4);
        ASSERT_GT(job, 0);
    }
};

// While the job is stopped the shell has the terminal as it was before the program: cooked, echoing,
// in its own colours with the cursor shown. Continued, the program takes it again and redraws.
TEST_P(JobStopped, BySigtstpGivesTheShellItsTerminalAndContinuesWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(startJob());
    const Program& program = *GetParam();
    EXPECT_TRUE(term.pasteMarksAsked());
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        ::kill(job, stop);
        std::string said = "STOPPED " + std::to_string(stop);
        ASSERT_TRUE(term.waitForText(said)) << term.screenText();
        expectRestored(term);
        term.send("fg\r");
        ASSERT_TRUE(term.waitUntil([&] { return !term.contains(said) && term.contains(program.firstScreen); }))
            << term.screenText();
        EXPECT_NE(term.termiosChanges(), "") << "raw again";
        EXPECT_TRUE(term.pasteMarksAsked()) << "paste marks asked for again";
    }
    // Still alive and answering keys.
    if (&program == &calculator) {
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(term));
    } else {
        term.send("q");
    }
    ::kill(job, SIGTERM);
    ASSERT_TRUE(term.waitForText("SIGNAL 15") || term.contains("EXIT")) << term.screenText();
    ASSERT_TRUE(term.waitExit());
    expectRestored(term);
}

// Ctrl+Z typed is the PC's key 26, no stop: the program goes on with the terminal raw.
TEST_F(UnixDesk, CtrlZTypedIsAKeyNotAStop) {
    ASSERT_TRUE(term.start(jobShell, {vorlanx}, options()));
    ASSERT_TRUE(term.waitForText(calculator.firstScreen)) << term.screenText();
    term.send("\x1a");
    term.send("\r");
    ASSERT_TRUE(term.waitForText("Press any key")) << term.screenText(); // the answer was not "N"
    EXPECT_FALSE(term.contains("STOPPED"));
    EXPECT_NE(term.termiosChanges(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, JobStopped, ::testing::Values(&calculator, &tieTool),
                         [](const ::testing::TestParamInfo<const Program*>& test) { return std::string(test.param->name); });

class CtrlCTooSmall : public UnixDesk, public ::testing::WithParamInterface<const Program*> {};

TEST_P(CtrlCTooSmall, CtrlCAtTheNoticeEndsTheProgramWithStatus130) {
    ASSERT_TRUE(term.start(*GetParam()->path, {}, options(20, 60)));
    ASSERT_TRUE(term.waitForText("80 columns and 25 rows")) << term.screenText();
    term.send("\x03");
    ASSERT_TRUE(term.waitExit()) << term.screenText();
    EXPECT_TRUE(term.exitedWith(130)) << term.exitDescription();
    expectRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Programs, CtrlCTooSmall, ::testing::Values(&calculator, &tieTool),
                         [](const ::testing::TestParamInfo<const Program*>& test) { return std::string(test.param->name); });

} // namespace
