// The load card on today's printers: the real calculator in a pty printing through a private CUPS
// scheduler, to a file or a FIFO, and what it reports when the printer cannot take the card.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
// The first line of the offer under a printer's failure report; its last ends "any other key to
// return to system".
const std::string retryOffer = "Hit R to print the card again, F to keep it in card.txt of this folder,";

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

    // The same for the offer under a report: the key goes again until the program answers it (the
    // screen changes).
    bool pressKeyUntilTaken(std::string_view key) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool taken = false;
        do {
            const std::size_t before = term->output().size();
            term->send(key);
            taken = term->waitUntil([&] { return term->output().size() > before; }, 50);
        } while (!taken && std::chrono::steady_clock::now() < deadline);
        return taken;
    }

    // R or F taken, the card is printed or kept and the next bullet is asked.
    bool pressKeyUntilQuestion(std::string_view key) {
        return pressKeyUntilTaken(key) && term->waitForText(dialog::anotherBulletQuestion);
    }

    // A report may run over two rows: the screen is read as one stream of its rows.
    bool waitForReport(std::string_view text, int timeoutMs = 5000) {
        return term->waitUntil(
            [&] {
                std::string stream = term->screenText();
                std::erase(stream, '\n');
                return stream.find(text) != std::string::npos;
            },
            timeoutMs);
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

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string report;
    };
    // LPDEST and PRINTER are the desk's settings, not judged at the start: a queue unknown there
    // is reported with the card.
    const Case cases[] = {
        {{}, {"LPDEST=nosuch"}, "Device unavailable in printCard (nosuch, from LPDEST: The printer or class does not exist.)"},
        {{}, {"PRINTER=closed"}, "Device unavailable in printCard (closed, from PRINTER: Rejecting Jobs)"},
        {{"-P", "paused"}, {}, "Device timeout in printCard (paused, from -P: Paused)"},
        {{}, {"LPDEST=nopaper"}, "Out of paper in printCard (nopaper, from LPDEST: media-empty-error)"},
        {{"-P", "jammed"}, {}, "Device fault in printCard (jammed, from -P: cover-open-error)"},
        {{"-P", "refused"}, {}, "Device I/O error in printCard (refused, from -P: Not allowed to print.)"},
    };
    for (const Case& c : cases) {
        term = std::make_unique<testsupport::PtySession>();
        ASSERT_NO_FATAL_FAILURE(startProgram(c.args, c.env)) << c.report;
        ASSERT_NO_FATAL_FAILURE(printCard(false)) << c.report;
        ASSERT_TRUE(waitForReport(c.report)) << c.report << "\n" << term->screenText();
        ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
        ASSERT_TRUE(pressKeyUntilEnd()) << c.report;
        EXPECT_TRUE(term->exitedWith(1)) << c.report << ": " << term->exitDescription();
    }
    // A stopped queue would have kept a job waiting; none was made there, nor on the others.
    for (const char* queue : {"closed", "paused", "refused"}) EXPECT_TRUE(cups.jobs(queue).empty()) << queue;
    for (const char* queue : {"nopaper", "jammed"}) EXPECT_EQ(cups.jobs(queue).size(), 1u) << queue;
}

// A queue mended while the report waits takes the card on R, whole and as one job, and the run goes
// on to the next bullet.
TEST_F(PrintingTest, AQueueMendedAtTheReportTakesTheWholeCardOnR) {
    struct Case {
        std::string queue;
        std::vector<std::string> breakIt;
        std::vector<std::string> mendIt;
        std::string report;
    };
    const Case cases[] = {
        {"stopped", {"cupsdisable", "-r", "toner change", "stopped"}, {"cupsenable", "stopped"},
         "Device timeout in printCard (stopped, from -P: toner change, paused)"},
        {"office", {"cupsreject", "-r", "toner change", "office"}, {"cupsaccept", "office"},
         "Device unavailable in printCard (office, from -P: toner change)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cups.addQueue(c.queue)) << c.queue;
        ASSERT_TRUE(cups.admin(c.breakIt)) << c.queue;
        term = std::make_unique<testsupport::PtySession>();
        ASSERT_NO_FATAL_FAILURE(startProgram({"-P", c.queue})) << c.queue;
        ASSERT_NO_FATAL_FAILURE(printCard(false)) << c.queue;
        ASSERT_TRUE(waitForReport(c.report)) << c.report << "\n" << term->screenText();
        ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
        ASSERT_TRUE(cups.admin(c.mendIt)) << c.queue;
        ASSERT_TRUE(pressKeyUntilQuestion("R")) << c.queue << "\n" << term->screenText();
        ASSERT_TRUE(cups.waitForJobs(c.queue, 1)) << testsupport::readFile(cups.folder + "/log/error_log");
        EXPECT_EQ(testsupport::readFile(cups.output(c.queue)), workedCard(false)) << c.queue;
        const auto jobs = cups.jobs(c.queue);
        ASSERT_EQ(jobs.size(), 1u) << c.queue;
        EXPECT_EQ(jobs[0].title, cardTitle) << c.queue;
        ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N")) << c.queue;
        ASSERT_TRUE(term->waitExit());
        EXPECT_TRUE(term->exitedWith(0)) << c.queue << ": " << term->exitDescription();
    }
}

// A printer chosen with -P or VORLANX_PRINTER that cannot take a card is said at once, before the
// terminal is touched, and the check makes nothing.
TEST_F(PrintingTest, AChosenPrinterThatCannotBeUsedIsRefusedAtTheStart) {
    const std::string missingFolder = (scratch.path / "no-such-folder").string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string message;
    };
    const std::string unknownQueue =
        ": CUPS knows no printer of that name (\"lpstat -p\" lists the printers; a path such as ./card.txt keeps "
        "the card in a file)";
    const std::string ownTerminal =
        ": that is this program's own terminal (a path such as ./card.txt keeps the card in a file)";
    const std::string plainFile = (scratch.path / "plain.txt").string();
    testsupport::writeFile(plainFile, "kept");
    const std::string inAFile = "that is a folder, not a file (a path such as ./card.txt keeps the card in a file)";
    const std::string noHome = "HOME is not set, so ~/ leads nowhere (a path such as ./card.txt keeps the card in a file)";
    const Case cases[] = {
        {{"-P", "nosuchq"}, {}, "vorlanx: -P nosuchq" + unknownQueue},
        {{}, {"VORLANX_PRINTER=nosuchq"}, "vorlanx: VORLANX_PRINTER=nosuchq" + unknownQueue},
        {{"-P", "card.txt"}, {}, "vorlanx: -P card.txt" + unknownQueue},
        {{"-P", missingFolder + "/card.txt"}, {}, "vorlanx: -P " + missingFolder + "/card.txt: the folder " +
                                                    missingFolder + " does not exist"},
        {{}, {"VORLANX_PRINTER=../no-such-folder/card.txt"}, "vorlanx: VORLANX_PRINTER=../no-such-folder/card.txt: "
                                                             "the folder ../no-such-folder does not exist"},
        {{"-P", "/dev/tty"}, {}, "vorlanx: -P /dev/tty" + ownTerminal},
        {{"-P", scratch.path.string()}, {}, "vorlanx: -P " + scratch.path.string() + ": " + inAFile},
        {{"-P", "./"}, {}, "vorlanx: -P ./: " + inAFile},
        {{"-P", "./file/card.txt"}, {}, "vorlanx: -P ./file/card.txt: ./file is a file, not a folder"},
        {{"-P", plainFile + "/cards/card.txt"}, {}, "vorlanx: -P " + plainFile + "/cards/card.txt: " + plainFile +
                                                       " is a file, not a folder"},
        {{}, {"VORLANX_PRINTER=/dev/stdout"}, "vorlanx: VORLANX_PRINTER=/dev/stdout" + ownTerminal},
        {{}, {"VORLANX_PRINTER=/dev/usb/lp-missing"}, "vorlanx: VORLANX_PRINTER=/dev/usb/lp-missing: no printer device "
                                                       "/dev/usb/lp-missing"},
        // Control characters in the choice are shown escaped, never sent to the terminal raw.
        {{"-P", "./no/\x1b[2Jcard"}, {}, "vorlanx: -P ./no/\\033[2Jcard: the folder ./no does not exist"},
        // "~/" with no home to lead to is refused, not taken from the root.
        {{"-P", "~/x.txt"}, {"HOME="}, "vorlanx: -P ~/x.txt: " + noHome},
        {{}, {"VORLANX_PRINTER=~/x.txt", "HOME="}, "vorlanx: VORLANX_PRINTER=~/x.txt: " + noHome},
    };
    const std::string workDir = (scratch.path / "desk").string();
    std::filesystem::create_directory(workDir);
    testsupport::writeFile(workDir + "/file", "a file, not a folder");
    for (const Case& c : cases) {
        term = std::make_unique<testsupport::PtySession>();
        // A case's own setting replaces the scheduler's one of that name (the first of a name counts).
        std::vector<std::string> env = c.env;
        for (const std::string& setting : cups.clientEnvironment()) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            if (std::none_of(c.env.begin(), c.env.end(), [&](const std::string& own) { return own.starts_with(name); }))
                env.push_back(setting);
        }
        testsupport::PtyOptions options;
        options.env = env;
        options.workDir = workDir;
        ASSERT_TRUE(term->start(vorlanx, c.args, options));
        ASSERT_TRUE(term->waitExit()) << c.message;
        EXPECT_TRUE(term->exitedWith(2)) << c.message << ": " << term->exitDescription();
        // One line and nothing drawn: no escape sequence, no screen of the calculator.
        EXPECT_EQ(term->output(), c.message + "\r\n") << c.message;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workDir), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(std::filesystem::exists("/x.txt"));
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

// A scheduler that does not answer at the start may by the time the card is done: the program
// starts, and the card's failure says what happened.
TEST_F(PrintingTest, ASchedulerThatDoesNotAnswerAtTheStartLetsTheProgramStart) {
    std::vector<std::string> env = cups.clientEnvironment();
    for (auto& entry : env)
        if (entry.starts_with("CUPS_SERVER=")) entry = "CUPS_SERVER=" + (scratch.path / "no-scheduler.sock").string();
    testsupport::PtyOptions options;
    options.env = env;
    ASSERT_TRUE(term->start(vorlanx, {"-P", "office"}, options));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    ASSERT_TRUE(waitForReport("Device unavailable in printCard (office, from -P: no CUPS scheduler at ")) << term->screenText();
    ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
    ASSERT_TRUE(pressKeyUntilEnd());
    EXPECT_TRUE(term->exitedWith(1)) << term->exitDescription();
}

// libcups and its libraries are loaded at the start only to look at a queue chosen on purpose;
// the desk's settings are read when a card is printed.
TEST_F(PrintingTest, LibcupsIsLoadedAtTheStartOnlyForAChosenQueue) {
    ASSERT_TRUE(cups.addQueue("office"));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool loaded;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{}, {"LPDEST=office", "PRINTER=office"}, false},
        {{"-P", (scratch.path / "card.txt").string()}, {}, false},
        {{"-P", "office"}, {}, true},
        {{}, {"VORLANX_PRINTER=office"}, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.args.size()) + " arguments, " + std::to_string(c.env.size()) +
                                  " variables";
        term = std::make_unique<testsupport::PtySession>();
        std::vector<std::string> env = cups.clientEnvironment();
        env.insert(env.end(), c.env.begin(), c.env.end());
        testsupport::PtyOptions options;
        options.env = env;
        ASSERT_TRUE(term->start(vorlanx, c.args, options)) << label;
        ASSERT_TRUE(term->waitForText(dialog::instructionsQuestion)) << label << "\n" << term->screenText();
        const std::string maps = testsupport::readFile("/proc/" + std::to_string(term->processId()) + "/maps");
        ASSERT_FALSE(maps.empty()) << label;
        EXPECT_EQ(maps.find("libcups") != std::string::npos, c.loaded) << label;
    }
}

// "./card.txt" is a file in the folder the program was started in, made with the first card.
TEST_F(PrintingTest, ACardFileInTheCurrentFolderIsMadeThere) {
    const std::string workDir = (scratch.path / "desk").string();
    std::filesystem::create_directory(workDir);
    testsupport::PtyOptions options;
    options.env = cups.clientEnvironment();
    options.workDir = workDir;
    ASSERT_TRUE(term->start(vorlanx, {"-P", "./card.txt"}, options));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
    ASSERT_TRUE(term->waitExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), workedCard(false));
}

// The offer to print again is a key wait like any other: a signal there ends the run by its own
// default action and Ctrl+C is one of the "other keys" (status 1, as at "Hit any key"), each with the
// terminal given back.
TEST_F(PrintingTest, TheRetryOfferEndsCleanlyOnASignalOrCtrlC) {
    struct Ending {
        const char* name;
        int signal;      // sent to the program, or 0 for Ctrl+C typed
        int status;      // the exit status for the typed key
    };
    for (const Ending& ending : {Ending{"sigterm", SIGTERM, 0}, Ending{"sighup", SIGHUP, 0}, Ending{"ctrlC", 0, 1}}) {
        term = std::make_unique<testsupport::PtySession>();
        ASSERT_NO_FATAL_FAILURE(startProgram({"-P", "/dev/full"}));
        ASSERT_NO_FATAL_FAILURE(printCard(false));
        ASSERT_TRUE(term->waitForText(retryOffer)) << ending.name << "\n" << term->screenText();
        ASSERT_TRUE(term->waitIdle()) << ending.name;
        if (ending.signal != 0)
            term->signal(ending.signal);
        else
            term->send("\x03");
        ASSERT_TRUE(term->waitExit()) << ending.name << "\n" << term->screenText();
        if (ending.signal != 0)
            EXPECT_TRUE(term->termSignal() == ending.signal || term->exitedWith(128 + ending.signal))
                << ending.name << ": " << term->exitDescription();
        else
            EXPECT_TRUE(term->exitedWith(ending.status)) << ending.name << ": " << term->exitDescription();
        EXPECT_EQ(term->termiosChanges(), "") << ending.name;
        EXPECT_TRUE(term->cursorVisible()) << ending.name;
    }
}

// A full device is a full disk. A card file at the file-size limit keeps no piece of the card: F,
// into the same folder under the same limit, gives the report again with its reason, and once the
// limit is raised R appends exactly one whole card.
TEST_F(PrintingTest, ACardCutShortLeavesNoPieceAndAMendedFileTakesOneWholeCard) {
    ASSERT_NO_FATAL_FAILURE(startProgram({"-P", "/dev/full"}));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    ASSERT_TRUE(waitForReport("Disk full in printCard (/dev/full, from -P: No space left on device)"))
        << term->screenText();
    ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
    ASSERT_TRUE(pressKeyUntilEnd());
    EXPECT_TRUE(term->exitedWith(1)) << term->exitDescription();

    const std::string workDir = (scratch.path / "desk").string();
    std::filesystem::create_directory(workDir);
    const std::string kept = "an earlier card\r\n";
    testsupport::writeFile(workDir + "/card.txt", kept);
    const rlim_t firstTry = kept.size() + 100;
    term = std::make_unique<testsupport::PtySession>();
    testsupport::PtyOptions options;
    options.env = cups.clientEnvironment();
    options.workDir = workDir;
    {
        // The limit is inherited by the program alone: it is put back here as soon as it started.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const rlimit small{firstTry, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool started = term->start(vorlanx, {"-P", "./card.txt"}, options);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        ASSERT_TRUE(started);
    }
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    ASSERT_TRUE(waitForReport("Disk full in printCard (./card.txt, from -P: File too large)")) << term->screenText();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), kept);
    ASSERT_TRUE(pressKeyUntilTaken("F"));
    ASSERT_TRUE(waitForReport("Disk full in keepCard (./card.txt: File too large)")) << term->screenText();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), kept);
    const rlimit raised{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(term->processId(), RLIMIT_FSIZE, &raised, nullptr), 0);
    ASSERT_TRUE(pressKeyUntilQuestion("r")) << term->screenText();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), kept + workedCard(false));
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
    ASSERT_TRUE(term->waitExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
}

// At a desk with no printer (a scheduler without queues, no port) or with LPDEST naming a queue that
// is not there, the card is kept with F in card.txt of the folder the program was started in; R
// before gives the same report in the same rows, and the run ends normally.
TEST_F(PrintingTest, ADeskWithoutAPrinterKeepsTheCardWithF) {
    for (const char* port : {"/dev/lp0", "/dev/usb/lp0"})
        if (std::filesystem::exists(port)) GTEST_SKIP() << port << " is a printer port on this machine";
    struct Case {
        std::vector<std::string> env;
        std::string report;
    };
    const Case cases[] = {
        {{}, "Device unavailable in printCard (/dev/lp0, /dev/usb/lp0: no CUPS default and no printer device)"},
        {{"LPDEST=nosuch"}, "Device unavailable in printCard (nosuch, from LPDEST: The printer or class does not exist.)"},
    };
    for (const Case& c : cases) {
        const std::string workDir = (scratch.path / ("desk" + std::to_string(c.env.size()))).string();
        std::filesystem::create_directory(workDir);
        term = std::make_unique<testsupport::PtySession>();
        std::vector<std::string> env = cups.clientEnvironment();
        env.insert(env.end(), c.env.begin(), c.env.end());
        testsupport::PtyOptions options;
        options.env = env;
        options.workDir = workDir;
        ASSERT_TRUE(term->start(vorlanx, {}, options));
        ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
        ASSERT_NO_FATAL_FAILURE(printCard(false));
        ASSERT_TRUE(waitForReport(c.report)) << c.report << "\n" << term->screenText();
        ASSERT_TRUE(term->waitForText("any other key to return to system")) << term->screenText();
        const std::string firstReport = term->screenText();
        // R on a printer still missing: the report comes again, in the same rows, nothing stacked.
        ASSERT_TRUE(pressKeyUntilTaken("R"));
        ASSERT_TRUE(term->waitIdle());
        ASSERT_TRUE(waitForReport(c.report)) << term->screenText();
        EXPECT_EQ(term->screenText(), firstReport);
        ASSERT_TRUE(pressKeyUntilTaken("F"));
        ASSERT_TRUE(term->waitForText("The card is kept in " + workDir + "/card.txt")) << term->screenText();
        ASSERT_TRUE(term->waitForText(dialog::anotherBulletQuestion)) << term->screenText();
        EXPECT_FALSE(term->contains(retryOffer)) << term->screenText();
        EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), workedCard(false));
        ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
        ASSERT_TRUE(term->waitExit());
        EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
    }
}

// A scheduler that takes connections and never answers: the program starts after at most 2 s of
// it, the card's wait ends within 10 s with the scheduler named, Ctrl+C while the card is sent
// breaks the wait off into the same report, and the card is still kept with F.
TEST_F(PrintingTest, ASchedulerThatNeverAnswersHoldsNothingForLong) {
    testsupport::SilentScheduler silent;
    ASSERT_TRUE(silent.listening());
    const std::string workDir = (scratch.path / "desk").string();
    std::filesystem::create_directory(workDir);
    testsupport::PtyOptions options;
    options.env = silent.clientEnvironment();
    options.workDir = workDir;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(term->start(vorlanx, {"-P", "office"}, options));
    ASSERT_TRUE(term->waitForText(dialog::instructionsQuestion, 30000)) << term->screenText();
    const double toTitle = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(toTitle, 1.5);
    term->send("N\r");
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    const std::string report =
        "Device timeout in printCard (office, from -P: the CUPS scheduler " + silent.socket + " does not answer)";
    ASSERT_TRUE(waitForReport(report, 30000)) << term->screenText();
    ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
    ASSERT_TRUE(pressKeyUntilTaken("R"));
    // The report goes while the card is sent again; Ctrl+C then breaks the wait off.
    ASSERT_TRUE(term->waitUntil([&] { return !term->contains(retryOffer); })) << term->screenText();
    term->send("\x03");
    ASSERT_TRUE(waitForReport("*Break* in printCard (office, from -P: sending broken off, the job cancelled)", 5000))
        << term->screenText();
    ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
    ASSERT_TRUE(pressKeyUntilTaken("f"));
    ASSERT_TRUE(term->waitForText("The card is kept in " + workDir + "/card.txt")) << term->screenText();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), workedCard(false));
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
    ASSERT_TRUE(term->waitExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
}

// A port that takes nothing (a printer switched off, a FIFO nobody reads) holds the card no longer
// than a queue may: Ctrl+C breaks the wait off, and a port that stays silent times out; F keeps the
// card either way. The FIFO is held open and full here, so each write finds no room.
TEST_F(PrintingTest, APortThatTakesNothingCanBeBrokenOffAndTimesOut) {
    const std::string workDir = (scratch.path / "desk").string();
    std::filesystem::create_directory(workDir);
    const std::string fifo = (scratch.path / "port").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ::fcntl(held, F_SETPIPE_SZ, 4096);
    const std::string filler(4096, 'f');
    while (::write(held, filler.data(), filler.size()) > 0) {
    }
    testsupport::PtyOptions options;
    options.env = cups.clientEnvironment();
    options.workDir = workDir;
    ASSERT_TRUE(term->start(vorlanx, {"-P", fifo}, options));
    ASSERT_NO_FATAL_FAILURE(dialog::skipInstructions(*term));
    ASSERT_NO_FATAL_FAILURE(printCard(false));
    // The report's row is written only once the card is given up: until then the chart stays.
    term->send("\x03");
    ASSERT_TRUE(waitForReport("*Break* in printCard (" + fifo + ", from -P: sending broken off)", 15000)) << term->screenText();
    ASSERT_TRUE(term->waitForText(retryOffer)) << term->screenText();
    ASSERT_TRUE(pressKeyUntilTaken("R"));
    ASSERT_TRUE(waitForReport("Device timeout in printCard (" + fifo + ", from -P: no byte taken for 9 s)", 30000))
        << term->screenText();
    ASSERT_TRUE(pressKeyUntilTaken("F"));
    ASSERT_TRUE(term->waitForText("The card is kept in " + workDir + "/card.txt")) << term->screenText();
    EXPECT_EQ(testsupport::readFile(workDir + "/card.txt"), workedCard(false));
    ASSERT_NO_FATAL_FAILURE(dialog::answerAnotherBullet(*term, "N"));
    ASSERT_TRUE(term->waitExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->exitDescription();
    // Nothing of the card went into the port.
    std::string left(8192, '\0');
    EXPECT_EQ(::read(held, left.data(), left.size()), 4096);
    ::close(held);
}

// libcups brings TLS, Kerberos and DNS-SD libraries; the calculator loads it only to print.
TEST(PrintingStartUp, TheCalculatorDoesNotLinkLibcups) {
    const testsupport::DetachedRun ldd = testsupport::runWithoutTerminal("/usr/bin/ldd", {vorlanx});
    ASSERT_TRUE(ldd.exitedWith(0)) << ldd.err;
    EXPECT_NE(ldd.out.find("libc.so"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libcups"), std::string::npos) << ldd.out;
}

} // namespace
