// The load card on today's printers: the real calculator in a pty printing through a private CUPS
// scheduler, to a file or a FIFO, and what it reports when the printer cannot take the card.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/calculatordialog.h"
#include "testsupport/cups_scheduler.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"
#include "testsupport/workedcard.h"

namespace {

namespace dialog = testsupport::calculatordialog;

const std::string vorlanx = E2E_BUILD_DIR "/vorlanx";

// The worked example's card as the printer receives it, for a target of 300 or 80 yards.
std::string workedCard(bool near) {
    return near ? testsupport::workedCard("2717", "  1.4 inch Rise  at 80 yards.")
                : testsupport::workedCard("2245", "  7.4 inch Drop  at 300 yards.");
}

const std::string cardTitle = "vorlanx load card: 30-06";

struct PrintingTest : ::testing::Test {
    testsupport::CupsScheduler cups;
    std::unique_ptr<testsupport::PtySession> term = std::make_unique<testsupport::PtySession>();
    testsupport::ScratchFolder scratch;

    void SetUp() override {
        if (!testsupport::CupsScheduler::canRun()) GTEST_SKIP() << "a private cupsd needs root: it runs its filters as lp";
        ASSERT_TRUE(cups.start()) << cups.why();
        // Only what a test names may choose the printer.
        for (const char* variable : {"VORLANX_PRINTER", "LPDEST", "PRINTER"}) ::unsetenv(variable);
    }

    void startProgram(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        std::vector<std::string> all = cups.clientEnvironment();
        all.insert(all.end(), env.begin(), env.end());
        testsupport::PtyOptions options;
        options.env = all;
        ASSERT_TRUE(term->start(vorlanx, args, options));
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
    }

    // One pass of the worked example from the data-entry screen to the key that prints the card.
    void printCard(bool near) {
        ASSERT_TRUE(term->waitForText("CARTRIDGE  ")) << term->screenText();
        ASSERT_NO_FATAL_FAILURE(dialog::workedExampleToChart(*term, near ? "80" : "300"));
        ASSERT_NO_FATAL_FAILURE(dialog::enterLoadDetails(*term));
        term->send(" ");
    }

    // The failure report empties the keyboard before its key wait, so an early key can be lost: the
    // key is sent again until the program ends. Nothing is read from the screen after it, so a key
    // echoed once the terminal is restored does no harm.
    bool pressKeyUntilEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            term->send("x");
            if (term->waitExit(20)) return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    void printOneCardAndEnd(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        ASSERT_NO_FATAL_FAILURE(startProgram(args, env));
        ASSERT_NO_FATAL_FAILURE(printCard(false));
        ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
        ASSERT_TRUE(term->waitExit());
        EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
    }
};

TEST_F(PrintingTest, EachCardIsOneTitledJobSentWhenItsLastLineIsHandedOver) {
    ASSERT_TRUE(cups.addQueue("office"));
    ASSERT_NO_FATAL_FAILURE(startProgram({"-P", "office"}));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    ASSERT_TRUE(term->waitForText(dialog::anotherBulletQuestion)) << term->screenText();
    // The job is complete while the program still waits for its answer.
    ASSERT_TRUE(cups.waitForJobs("office", 1)) << testsupport::readFile(cups.folder + "/log/error_log");
    EXPECT_TRUE(term->running());
    EXPECT_EQ(testsupport::readFile(cups.output("office")), workedCard(false));

    // The device file is rewritten by each job, so the second card alone there is a job of its own.
    term->send("Y\r");
    ASSERT_NO_FATAL_FAILURE(printCard(true));
    ASSERT_TRUE(term->waitForText(dialog::anotherBulletQuestion)) << term->screenText();
    ASSERT_TRUE(cups.waitForJobs("office", 2));
    EXPECT_EQ(testsupport::readFile(cups.output("office")), workedCard(true));
    const auto jobs = cups.jobs("office");
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) EXPECT_EQ(job.title, cardTitle) << job.id;

    term->send("N\r");
    ASSERT_TRUE(term->waitExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
}

TEST_F(PrintingTest, TheFirstRouteThatIsSetTakesTheCard) {
    const std::vector<std::string> queues = {"chosen", "own", "lpdest", "printer", "fallback"};
    for (const auto& queue : queues) ASSERT_TRUE(cups.addQueue(queue)) << queue;
    ASSERT_TRUE(cups.admin({"lpadmin", "-d", "fallback"}));
    const std::string file = (scratch.path / "card.txt").string();
    testsupport::writeFile(file, "kept\r\n");

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string queue; // empty: the file
    };
    const std::vector<std::string> everyVariable = {"VORLANX_PRINTER=own", "LPDEST=lpdest", "PRINTER=printer"};
    const Case cases[] = {
        {{"-P", "chosen"}, everyVariable, "chosen"},
        {{}, everyVariable, "own"},
        {{}, {"LPDEST=lpdest", "PRINTER=printer"}, "lpdest"},
        {{}, {"PRINTER=printer"}, "printer"},
        {{}, {}, "fallback"},
        {{}, {"VORLANX_PRINTER=" + file, "LPDEST=lpdest"}, ""},
        {{"-P", file}, {"VORLANX_PRINTER=own"}, ""},
    };
    std::string fileWanted = "kept\r\n";
    for (const Case& c : cases) {
        const std::string label = (c.args.empty() ? std::string("no -P") : "-P " + c.args[1]) + ", " +
                                  std::to_string(c.env.size()) + " variables";
        std::vector<std::size_t> before;
        for (const auto& queue : queues) before.push_back(cups.jobs(queue).size());
        term = std::make_unique<testsupport::PtySession>();
        ASSERT_NO_FATAL_FAILURE(printOneCardAndEnd(c.args, c.env)) << label;
        if (c.queue.empty()) {
            // A plain file keeps what it held and gets each card after it.
            fileWanted += workedCard(false);
        } else {
            const std::size_t at = static_cast<std::size_t>(std::find(queues.begin(), queues.end(), c.queue) - queues.begin());
            ASSERT_TRUE(cups.waitForJobs(c.queue, before[at] + 1)) << label;
            EXPECT_EQ(testsupport::readFile(cups.output(c.queue)), workedCard(false)) << label;
        }
        EXPECT_EQ(testsupport::readFile(file), fileWanted) << label;
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i] != c.queue) {
                EXPECT_EQ(cups.jobs(queues[i]).size(), before[i]) << label << ": " << queues[i];
            }
    }
}

TEST_F(PrintingTest, APrinterThatCannotTakeTheCardIsNamedInTheReportAndGetsNoJob) {
    ASSERT_TRUE(cups.addQueue("closed"));
    ASSERT_TRUE(cups.admin({"cupsreject", "closed"}));
    ASSERT_TRUE(cups.addQueue("paused"));
    ASSERT_TRUE(cups.admin({"cupsdisable", "paused"}));
    ASSERT_TRUE(cups.addQueue("nopaper", "STATE: +media-empty-error"));
    ASSERT_TRUE(cups.printSeedJob("nopaper"));
    ASSERT_TRUE(cups.addQueue("jammed", "STATE: +cover-open-error"));
    ASSERT_TRUE(cups.printSeedJob("jammed"));
    ASSERT_TRUE(cups.addQueue("refused"));
    ASSERT_TRUE(cups.admin({"lpadmin", "-p", "refused", "-u", "deny:root"}));
    const std::string missingPath = (scratch.path / "no-such-folder" / "card.txt").string();

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string report;
    };
    const Case cases[] = {
        {{"-P", "nosuch"}, {}, "Device unavailable in printLine (nosuch)"},
        {{}, {"PRINTER=closed"}, "Device unavailable in printLine (closed)"},
        {{"-P", "paused"}, {}, "Device timeout in printLine (paused)"},
        {{}, {"LPDEST=nopaper"}, "Out of paper in printLine (nopaper)"},
        {{"-P", "jammed"}, {}, "Device fault in printLine (jammed)"},
        {{"-P", "refused"}, {}, "Device I/O error in printerEndJob (refused)"},
        {{}, {"VORLANX_PRINTER=" + missingPath}, "Device unavailable in printLine (" + missingPath + ")"},
    };
    for (const Case& c : cases) {
        term = std::make_unique<testsupport::PtySession>();
        ASSERT_NO_FATAL_FAILURE(startProgram(c.args, c.env)) << c.report;
        ASSERT_NO_FATAL_FAILURE(printCard(false)) << c.report;
        ASSERT_TRUE(term->waitForText(c.report)) << c.report << "\n" << term->screenText();
        ASSERT_TRUE(term->waitForText("Hit any key to return to system")) << term->screenText();
        ASSERT_TRUE(pressKeyUntilEnd()) << c.report;
        EXPECT_TRUE(term->exitedWith(1)) << c.report << ": " << term->exitDescription();
    }
    // A stopped queue would have kept a job waiting; none was made there, nor on the others.
    for (const char* queue : {"closed", "paused", "refused"}) EXPECT_TRUE(cups.jobs(queue).empty()) << queue;
    for (const char* queue : {"nopaper", "jammed"}) EXPECT_EQ(cups.jobs(queue).size(), 1u) << queue;
}

// libcups brings TLS, Kerberos and DNS-SD libraries; the calculator loads it only to print.
TEST(PrintingStartUp, TheCalculatorDoesNotLinkLibcups) {
    const testsupport::DetachedRun ldd = testsupport::runWithoutTerminal("/usr/bin/ldd", {vorlanx});
    ASSERT_TRUE(ldd.exitedWith(0)) << ldd.err;
    EXPECT_NE(ldd.out.find("libc.so"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libcups"), std::string::npos) << ldd.out;
}

} // namespace
