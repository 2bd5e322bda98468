// The real printer port on paths a test can make: files, FIFOs, missing paths and failing devices.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/printer.h"
#include "platform/printer_testing.h"
#include "testsupport/cups_scheduler.h"
#include "testsupport/scratchfolder.h"

namespace {

using platform::PrinterStatus;

// The program's own variable, as a program names it to the platform.
constexpr const char* ownVariable = "OWN_PRINTER";

struct PrinterPortTest : ::testing::Test {
    testsupport::ScratchFolder folder{"printer_test"};

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        // Never the desk's own printers: no variable chooses one, and without libcups no CUPS default.
        for (const char* variable : {ownVariable, "LPDEST", "PRINTER"}) ::unsetenv(variable);
        platform::setCupsLibraryForTest("libcups-absent-for-tests.so.2");
        platform::setPrinterDestination("");
        platform::setPrinterVariable(ownVariable);
    }
    void TearDown() override {
        platform::setPrinterPathsForTest({});
        platform::setPrinterDestination("");
        platform::setPrinterVariable(nullptr);
        platform::setCupsLibraryForTest("libcups.so.2");
    }
    std::string path(const char* name) const { return folder.at(name); }

    static std::string contents(const std::string& file) { return testsupport::readFile(file); }
    static PrinterStatus send(std::string_view card) { return platform::printerSendCard(card, "vorlanx load card: 30-06"); }
};

// A card of this many bytes, its lines ending CR LF, each card's bytes its own.
std::string cardOf(char mark, std::size_t size) {
    std::string card(size, mark);
    for (std::size_t at = 78; at + 1 < size; at += 80) {
        card[at] = '\r';
        card[at + 1] = '\n';
    }
    return card;
}

// Runs body in a child process (a limit or a signal there stays there) and says whether it returned true.
template <typename Body>
bool inChild(Body body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PrinterPortTest, AFileLinkedThereTakesEachCardRawAndAtOnce) {
    std::string file = path("lp0");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({path("missing"), file});
    using namespace std::string_literals;
    std::string bytes = "LOAD\r\n\x1b\x0c\xff\0end\0"s;
    ASSERT_EQ(send(bytes), PrinterStatus::ok);
    EXPECT_EQ(contents(file), bytes); // there before the port is closed
    platform::printerClose();
    ASSERT_EQ(send("more"), PrinterStatus::ok); // opened again at the next use, after what was there
    platform::printerClose();
    EXPECT_EQ(contents(file), bytes + "more");
}

TEST_F(PrinterPortTest, AFifoTakesTheCardAsItComes) {
    std::string fifo = path("lp0");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::setPrinterPathsForTest({fifo});
    // No reader: nothing takes the card.
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(send("card\r\n"), PrinterStatus::ok);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_STREQ(got, "card\r\n");
    // The reader goes away: the next card is refused, and the program is not killed by SIGPIPE.
    ::close(reader);
    EXPECT_EQ(send("y"), PrinterStatus::unavailable);
}

TEST_F(PrinterPortTest, NoPrinterAnywhereIsUnavailableAndTheReportNamesEveryPathTried) {
    platform::setPrinterPathsForTest({path("lp0"), path("usb-lp0")});
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), path("lp0") + ", " + path("usb-lp0"));
    EXPECT_EQ(platform::printerRefusalReason(), "no CUPS default and no printer device");
    // Neither port was made as a file.
    EXPECT_FALSE(std::filesystem::exists(path("lp0")));
}

TEST_F(PrinterPortTest, AFullDeviceIsAFullDiskNotAPrinterOutOfPaper) {
    // /dev/full refuses every byte with ENOSPC and answers no status request.
    platform::setPrinterPathsForTest({"/dev/full"});
    EXPECT_EQ(send("x"), PrinterStatus::diskFull);
}

// A card file at the file-size limit takes no piece of a card: the file is cut back to what it
// held, and once the limit is raised the whole card follows that.
TEST_F(PrinterPortTest, ACardCutShortByTheSizeLimitLeavesNoPieceBehind) {
    const std::string kept = "kept\r\n";
    const std::string card = cardOf('c', 1700);
    struct Case {
        rlim_t limit;
        const char* name;
    };
    const Case cases[] = {
        {kept.size(), "the file already at the limit"},
        {kept.size() + 1, "room for one byte"},
        {kept.size() + 900, "room for half the card"},
        {kept.size() + card.size() - 1, "one byte short"},
    };
    for (const Case& c : cases) {
        const std::string file = path("card.txt");
        ASSERT_TRUE(testsupport::writeFile(file, kept));
        EXPECT_TRUE(inChild([&] {
            const rlimit limit{c.limit, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            platform::setPrinterDestination(file.c_str());
            if (send(card) != PrinterStatus::diskFull) return false;
            if (contents(file) != kept || platform::printerRefusalReason() != std::strerror(EFBIG)) return false;
            const rlimit raised{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &raised);
            return send(card) == PrinterStatus::ok;
        })) << c.name;
        EXPECT_EQ(contents(file), kept + card) << c.name;
    }
}

// A card is appended under an exclusive lock on the file: while another holds it, the card waits.
TEST_F(PrinterPortTest, ACardWaitsForTheFilesLockAndIsThenAppendedWhole) {
    const std::string file = path("card.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "kept\r\n"));
    const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const std::string card = cardOf('a', 1680);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::setPrinterDestination(file.c_str());
        ::_exit(send(card) == PrinterStatus::ok ? 0 : 1);
    }
    // However long the other holds the lock, nothing of the card is there meanwhile.
    ::usleep(200 * 1000);
    EXPECT_EQ(contents(file), "kept\r\n");
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
    ASSERT_EQ(::flock(holder, LOCK_UN), 0);
    ::close(holder);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(file), "kept\r\n" + card);
}

// Runs printing to one file at the same moment leave whole cards, one after another.
TEST_F(PrinterPortTest, CardsOfRunsPrintingAtOnceNeverMix) {
    const std::string file = path("card.txt");
    constexpr std::size_t cardSize = 1680;
    constexpr int runs = 4;
    constexpr int cardsEach = 40;
    std::vector<pid_t> children;
    for (int run = 0; run < runs; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::setPrinterDestination(file.c_str());
            const std::string card = cardOf(static_cast<char>('a' + run), cardSize);
            for (int at = 0; at < cardsEach; ++at) {
                if (send(card) != PrinterStatus::ok) ::_exit(1);
                platform::printerClose(); // each card opens the file again, as each run's first would
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string all = contents(file);
    ASSERT_EQ(all.size(), cardSize * runs * cardsEach);
    for (std::size_t at = 0; at < all.size(); at += cardSize) {
        const std::string card = all.substr(at, cardSize);
        EXPECT_EQ(card, cardOf(card[0], cardSize)) << "card at byte " << at;
    }
}

TEST_F(PrinterPortTest, AChosenPathIsThePortAndIsNamedWithItsOriginWhenItFails) {
    std::string file = path("card.txt");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({path("lp0")}); // not tried: a path was chosen
    platform::setPrinterDestination(file.c_str());
    ASSERT_EQ(send("card\r\n"), PrinterStatus::ok);
    EXPECT_EQ(contents(file), "card\r\n");
    EXPECT_EQ(platform::printerDestinationName(), file + ", from -P");
    platform::printerClose();

    std::string missing = path("no-folder/card.txt");
    platform::setPrinterDestination(missing.c_str());
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), missing + ", from -P");
    EXPECT_EQ(platform::printerRefusalReason(), std::strerror(ENOENT));
}

// Keeping the cards in a file must not need the file made first; the default ports are never made.
TEST_F(PrinterPortTest, AChosenFileThatIsNotThereYetIsMadeButAPortIsNot) {
    std::string port = path("lp0");
    platform::setPrinterPathsForTest({port});
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_FALSE(std::filesystem::exists(port));

    std::string file = path("cards.txt");
    platform::setPrinterDestination(file.c_str());
    ASSERT_EQ(send("card\r\n"), PrinterStatus::ok);
    platform::printerClose();
    ASSERT_EQ(send("next\r\n"), PrinterStatus::ok);
    platform::printerClose();
    EXPECT_EQ(contents(file), "card\r\nnext\r\n");
}

// A card file printed and put away (moved, or removed) between two cards of one run is made again
// for the next card, which neither follows the old one nor goes nowhere.
TEST_F(PrinterPortTest, AChosenFileMovedOrRemovedBetweenCardsIsMadeAgain) {
    std::string file = path("card.txt");
    std::string printed = path("printed.txt");
    platform::setPrinterDestination(file.c_str());
    ASSERT_EQ(send("first\r\n"), PrinterStatus::ok);
    ASSERT_EQ(::rename(file.c_str(), printed.c_str()), 0);
    ASSERT_EQ(send("second\r\n"), PrinterStatus::ok);
    EXPECT_EQ(contents(printed), "first\r\n");
    EXPECT_EQ(contents(file), "second\r\n");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(send("third\r\n"), PrinterStatus::ok);
    EXPECT_EQ(contents(file), "third\r\n");
}

TEST_F(PrinterPortTest, TheEnvironmentsPathIsAppendedToAndNamedWithItsVariable) {
    std::string file = path("card.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "kept\r\n"));
    ::setenv(ownVariable, file.c_str(), 1);
    ::setenv("LPDEST", "office", 1);
    ASSERT_EQ(send("card\r\n"), PrinterStatus::ok);
    EXPECT_EQ(platform::printerDestinationName(), file + ", from " + ownVariable);
    platform::printerClose();
    ::unsetenv("LPDEST");
    ::unsetenv(ownVariable);
    EXPECT_EQ(contents(file), "kept\r\ncard\r\n");
}

TEST_F(PrinterPortTest, WithoutLibcupsADestinationIsUnavailableAndTheDefaultIsThePort) {
    platform::setPrinterDestination("office");
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), "office, from -P");
    platform::printerClose();

    ::setenv("PRINTER", "office", 1);
    platform::setPrinterDestination("");
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), "office, from PRINTER");
    ::unsetenv("PRINTER");
    platform::printerClose();

    std::string file = path("lp0");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({file});
    ASSERT_EQ(send("card"), PrinterStatus::ok);
    EXPECT_EQ(contents(file), "card");
    EXPECT_EQ(platform::printerDestinationName(), file);
}

// Control characters in a destination's name reach a report escaped, never raw.
TEST_F(PrinterPortTest, ANameWithControlCharactersIsReportedEscaped) {
    const std::string missing = path("no\x1b[2J/card.txt");
    platform::setPrinterDestination(missing.c_str());
    EXPECT_EQ(send("x"), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), path("no\\033[2J/card.txt") + ", from -P");
}

// F at a failure report: the card appended whole to a file of the program's choosing, whatever
// printer is chosen, and where it went said from the root.
TEST_F(PrinterPortTest, AKeptCardIsAppendedWholeAndItsFullPathGiven) {
    platform::setPrinterDestination("office");
    const std::string card = cardOf('k', 1680);
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    std::string fullPath;
    EXPECT_EQ(platform::printerKeepCard("./card.txt", card, fullPath), PrinterStatus::ok);
    EXPECT_EQ(platform::printerKeepCard("./card.txt", card, fullPath), PrinterStatus::ok);
    std::filesystem::current_path(here);
    EXPECT_EQ(fullPath, std::filesystem::canonical(folder.path).string() + "/card.txt");
    EXPECT_EQ(contents(path("card.txt")), card + card);
}

TEST_F(PrinterPortTest, AKeptCardThatCannotBeWrittenSaysWhyAndLeavesNoPiece) {
    const std::string card = cardOf('k', 1680);
    std::filesystem::create_directory(path("folder.txt"));
    struct Case {
        std::string path;
        rlim_t limit; // RLIM_INFINITY: none
        PrinterStatus status;
        int error;
    };
    const Case cases[] = {
        {path("no-folder/card.txt"), RLIM_INFINITY, PrinterStatus::unavailable, ENOENT},
        {path("folder.txt"), RLIM_INFINITY, PrinterStatus::unavailable, EISDIR},
        {path("card.txt"), 900, PrinterStatus::diskFull, EFBIG},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(inChild([&] {
            const rlimit limit{c.limit, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string fullPath;
            return platform::printerKeepCard(c.path, card, fullPath) == c.status && fullPath.empty() &&
                   platform::printerRefusalReason() == std::strerror(c.error) &&
                   platform::printerDestinationName() == c.path;
        })) << c.path;
    }
    EXPECT_EQ(contents(path("card.txt")), ""); // made, and cut back to nothing
}

// A scheduler that takes the connection and never answers holds a card 10 seconds at most in all,
// and is then said to be one; Ctrl+C (a stop asked for) breaks the wait off sooner. Each case runs
// in a child of its own, since libcups keeps the scheduler it first used for the whole process.
TEST_F(PrinterPortTest, ASilentSchedulerHoldsACardTenSecondsAtMost) {
    testsupport::SilentScheduler silent;
    ASSERT_TRUE(silent.listening());
    const std::string noAnswer = "the CUPS scheduler " + silent.socket + " does not answer";
    struct Case {
        const char* chosen;
        bool (*stop)();
        PrinterStatus status;
        std::string name;
        std::string reason;
        double atLeast; // seconds the card waited at least
    };
    const Case cases[] = {
        {"office", nullptr, PrinterStatus::timeout, "office, from -P", noAnswer, 8.5},
        // No queue chosen: the CUPS default is asked, then the ports, which are not there either.
        {"", nullptr, PrinterStatus::unavailable, path("lp0"), noAnswer, 8.5},
        {"office", [] { return true; }, PrinterStatus::stopped, "office, from -P", "sending broken off, the job cancelled", 0},
    };
    for (const Case& c : cases) {
        const std::string label = c.name + " / " + c.reason;
        EXPECT_TRUE(inChild([&] {
            for (const std::string& setting : silent.clientEnvironment()) ::putenv(::strdup(setting.c_str()));
            platform::setCupsLibraryForTest("libcups.so.2");
            platform::setPrinterPathsForTest({path("lp0")});
            platform::setPrinterDestination(c.chosen);
            const auto started = std::chrono::steady_clock::now();
            const PrinterStatus status = platform::printerSendCard("card\r\n", "vorlanx load card: 30-06", c.stop);
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "%s: %d after %.2f s, \"%s\" (%s)\n", label.c_str(), static_cast<int>(status), waited,
                         std::string(platform::printerDestinationName()).c_str(),
                         std::string(platform::printerRefusalReason()).c_str());
            // The bound is the deadline's, checked every tenth of a second; the slack is for a loaded machine.
            return status == c.status && waited >= c.atLeast && waited < 10.0 + 20.0 &&
                   platform::printerDestinationName() == c.name && platform::printerRefusalReason() == c.reason;
        })) << label;
    }
}

// At the start a chosen queue is looked at for 2 seconds at most; a scheduler silent that long lets
// the program start.
TEST_F(PrinterPortTest, ASilentSchedulerAtTheStartCountsAsNotAnswering) {
    testsupport::SilentScheduler silent;
    ASSERT_TRUE(silent.listening());
    EXPECT_TRUE(inChild([&] {
        for (const std::string& setting : silent.clientEnvironment()) ::putenv(::strdup(setting.c_str()));
        platform::setCupsLibraryForTest("libcups.so.2");
        platform::setPrinterDestination("office");
        const auto started = std::chrono::steady_clock::now();
        const platform::PrinterChoiceCheck check = platform::checkChosenPrinter();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "looked for %.2f s\n", waited);
        return check.verdict == platform::PrinterChoice::usable && waited >= 1.5 && waited < 2.0 + 20.0;
    }));
}

std::map<std::string, std::string> fakeEnvironment;

const char* fakeLookup(const char* variable) {
    auto found = fakeEnvironment.find(variable);
    return found == fakeEnvironment.end() ? nullptr : found->second.c_str();
}

TEST(PrinterRoute, TheFirstChoiceThatIsSetWinsAndIsNamedWithItsOrigin) {
    using platform::RouteKind;
    struct Case {
        std::string chosen;
        std::map<std::string, std::string> environment;
        RouteKind kind;
        std::string name;
        std::string origin;
    };
    const std::map<std::string, std::string> every = {
        {ownVariable, "own"}, {"LPDEST", "lpdest"}, {"PRINTER", "printer"}, {"HOME", "/home/me"}};
    const Case cases[] = {
        {"office", every, RouteKind::queue, "office", "-P"},
        {"/dev/usb/lp1", every, RouteKind::path, "/dev/usb/lp1", "-P"},
        {"", every, RouteKind::queue, "own", ownVariable},
        {"", {{ownVariable, "/home/me/card.txt"}, {"LPDEST", "lpdest"}}, RouteKind::path, "/home/me/card.txt", ownVariable},
        {"", {{ownVariable, "~/card.txt"}, {"HOME", "/home/me"}}, RouteKind::path, "/home/me/card.txt", ownVariable},
        {"./card.txt", every, RouteKind::path, "./card.txt", "-P"},
        {"~/cards/card.txt", every, RouteKind::path, "/home/me/cards/card.txt", "-P"},
        // A name without one of the path forms is a destination, even if a file of that name exists.
        {"card.txt", every, RouteKind::queue, "card.txt", "-P"},
        {"", {{"LPDEST", "lpdest"}, {"PRINTER", "printer"}}, RouteKind::queue, "lpdest", "LPDEST"},
        {"", {{"PRINTER", "printer"}}, RouteKind::queue, "printer", "PRINTER"},
        // lp and lpr read LPDEST and PRINTER as destination names only.
        {"", {{"LPDEST", "/tmp/x"}}, RouteKind::queue, "/tmp/x", "LPDEST"},
        {"", {{"PRINTER", "./x"}, {"HOME", "/home/me"}}, RouteKind::queue, "./x", "PRINTER"},
        {"", {{"PRINTER", "office/draft"}}, RouteKind::queue, "office/draft", "PRINTER"},
        // An empty value is no choice.
        {"", {{ownVariable, ""}, {"LPDEST", ""}, {"PRINTER", "printer"}}, RouteKind::queue, "printer", "PRINTER"},
        {"", {{ownVariable, ""}}, RouteKind::cupsDefaultThenPorts, "", ""},
        {"", {}, RouteKind::cupsDefaultThenPorts, "", ""},
    };
    platform::setPrinterVariable(ownVariable);
    for (const auto& c : cases) {
        fakeEnvironment = c.environment;
        const platform::PrinterRoute route = platform::choosePrinterRoute(c.chosen, fakeLookup);
        const std::string label = "chosen '" + c.chosen + "', " + std::to_string(c.environment.size()) + " variables";
        EXPECT_EQ(route.kind, c.kind) << label;
        EXPECT_EQ(route.name, c.name) << label;
        EXPECT_EQ(route.origin, c.origin) << label;
    }
}

// Without a program variable named, the platform reads only lp's own two.
TEST(PrinterRoute, NoProgramVariableUntilTheProgramNamesOne) {
    platform::setPrinterVariable(nullptr);
    fakeEnvironment = {{ownVariable, "own"}, {"PRINTER", "printer"}};
    const platform::PrinterRoute route = platform::choosePrinterRoute("", fakeLookup);
    EXPECT_EQ(route.name, "printer");
}

TEST(PrinterPathForm, TheFourBeginningsMakeAPath) {
    struct Case {
        std::string_view value;
        const char* home;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/dev/usb/lp1", "/home/me", "/dev/usb/lp1"},
        {"./card.txt", "/home/me", "./card.txt"},
        {"../cards/card.txt", "/home/me", "../cards/card.txt"},
        {"~/card.txt", "/home/me", "/home/me/card.txt"},
        // Without a home "~/" leads nowhere: the empty path, which names no file.
        {"~/card.txt", nullptr, ""},
        {"~/card.txt", "", ""},
        {"office", "/home/me", std::nullopt},
        {"office/draft", "/home/me", std::nullopt},
        {"card.txt", "/home/me", std::nullopt},
        {".card", "/home/me", std::nullopt},
        {"..", "/home/me", std::nullopt},
        {"~", "/home/me", std::nullopt},
        {"~me/card.txt", "/home/me", std::nullopt},
        {"", "/home/me", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::printerPathOf(c.value, c.home), c.path) << c.value;
}

// The start-up look at a chosen path opens nothing and makes nothing.
TEST_F(PrinterPortTest, AChosenPathIsJudgedWithoutBeingMade) {
    using platform::PrinterChoice;
    const std::string readOnly = path("read-only");
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    const std::string existing = path("kept.txt");
    ASSERT_TRUE(testsupport::writeFile(existing, "kept"));
    struct Case {
        std::string path;
        PrinterChoice verdict;
        std::string folder; // what the verdict is about; empty: not named by its message
    };
    const Case cases[] = {
        {path("card.txt"), PrinterChoice::usable, ""},
        {existing, PrinterChoice::usable, ""},
        {"/dev/null", PrinterChoice::usable, ""}, // a device, but not a terminal
        {path("no-folder/card.txt"), PrinterChoice::missingFolder, path("no-folder")},
        {path("no-folder/deeper/card.txt"), PrinterChoice::missingFolder, path("no-folder/deeper")},
        // A file where its folder should be is named as the file it is.
        {existing + "/card.txt", PrinterChoice::notAFolder, existing},
        {existing + "/deeper/card.txt", PrinterChoice::notAFolder, existing},
        {folder.path.string(), PrinterChoice::isAFolder, ""},
        {folder.path.string() + "/", PrinterChoice::isAFolder, ""},
        {"./", PrinterChoice::isAFolder, ""},
        {"/dev/tty", PrinterChoice::ownTerminal, ""},
        // A device is plugged in, never made: a missing one is named as a device.
        {"/dev/usb/lp-missing-for-tests", PrinterChoice::missingDevice, "/dev/usb/lp-missing-for-tests"},
        {"/dev/lp-missing-for-tests", PrinterChoice::missingDevice, "/dev/lp-missing-for-tests"},
        {"", PrinterChoice::noHome, ""},
        // Root may write anywhere but on a file system mounted read-only.
        {readOnly + "/card.txt", ::geteuid() == 0 ? PrinterChoice::usable : PrinterChoice::readOnlyFolder, readOnly},
    };
    for (const auto& c : cases) {
        std::string about;
        EXPECT_EQ(platform::checkPrinterPath(c.path, about), c.verdict) << c.path;
        if (c.verdict != PrinterChoice::usable && !c.folder.empty()) {
            EXPECT_EQ(about, c.folder) << c.path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path("card.txt")));
    EXPECT_EQ(contents(existing), "kept");
    ::chmod(readOnly.c_str(), 0755);
}

TEST(QueueReason, MessageThenReasonsWithoutNone) {
    struct Case {
        std::string_view message;
        std::string_view reasons;
        std::string_view text;
    };
    const Case cases[] = {
        {"toner change", "none", "toner change"},
        {"toner change", "paused", "toner change, paused"},
        {"", "paused", "paused"},
        {"", "none", ""},
        {"", "", ""},
        {"Rejecting Jobs", "", "Rejecting Jobs"},
        {"Paused", "paused", "Paused"}, // CUPS's own message for a paused queue is its keyword
        {"Paused", "paused,media-empty-error", "Paused, media-empty-error"},
        {"cover open", "cover-open-error,toner-low-warning", "cover open, cover-open-error, toner-low-warning"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::queueReasonOf(c.message, c.reasons), c.text) << c.message << " / " << c.reasons;
}

TEST(QueueFailure, StateAcceptingAndReasonsToResults) {
    struct Case {
        bool accepting;
        int state;
        std::string_view reasons;
        PrinterStatus expected;
    };
    const Case cases[] = {
        {true, IPP_PSTATE_IDLE, "none", PrinterStatus::ok},
        {true, IPP_PSTATE_PROCESSING, "", PrinterStatus::ok},
        {false, IPP_PSTATE_IDLE, "none", PrinterStatus::unavailable},
        {false, IPP_PSTATE_STOPPED, "media-empty-error", PrinterStatus::unavailable},
        {true, IPP_PSTATE_STOPPED, "paused", PrinterStatus::timeout},
        {true, IPP_PSTATE_IDLE, "media-empty-error", PrinterStatus::outOfPaper},
        {true, IPP_PSTATE_IDLE, "toner-low-warning,media-needed", PrinterStatus::outOfPaper},
        {true, IPP_PSTATE_PROCESSING, "media-needed-warning", PrinterStatus::outOfPaper},
        {true, IPP_PSTATE_STOPPED, "paused,media-empty-error", PrinterStatus::outOfPaper},
        {true, IPP_PSTATE_IDLE, "media-empty-report", PrinterStatus::ok},
        {true, IPP_PSTATE_IDLE, "cover-open-error", PrinterStatus::fault},
        {true, IPP_PSTATE_IDLE, "toner-low-warning,media-jam-error", PrinterStatus::fault},
        // CUPS's own keywords carry no suffix and say nothing about the printer.
        {true, IPP_PSTATE_PROCESSING, "connecting-to-device,cups-waiting-for-job-completed", PrinterStatus::ok},
        {true, IPP_PSTATE_IDLE, "toner-low-warning,offline-report", PrinterStatus::ok},
        {true, IPP_PSTATE_IDLE, "-error", PrinterStatus::ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::queueFailureOf(c.accepting, c.state, c.reasons), c.expected)
            << c.accepting << " " << c.state << " " << c.reasons;
}

TEST(QueueFailure, RefusedRequestsToResults) {
    struct Case {
        ipp_status_t status;
        PrinterStatus expected;
    };
    const Case cases[] = {
        {IPP_STATUS_ERROR_NOT_FOUND, PrinterStatus::unavailable},
        {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, PrinterStatus::unavailable},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, PrinterStatus::unavailable},
        {IPP_STATUS_ERROR_FORBIDDEN, PrinterStatus::ioError},
        {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, PrinterStatus::ioError},
        {IPP_STATUS_ERROR_INTERNAL, PrinterStatus::ioError},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::requestFailureOf(c.status), c.expected) << c.status;
}

TEST(PrinterFailure, ErrnoAndStatusBitsToResults) {
    constexpr int ready = LP_PSELECD | LP_PERRORP; // selected, no error, paper in
    struct Case {
        int error;
        int status;
        PrinterStatus expected;
    };
    const Case cases[] = {
        // The status lines, when the port answers, come first.
        {EIO, ready | LP_POUTPA, PrinterStatus::outOfPaper},
        {EIO, LP_PERRORP, PrinterStatus::timeout},         // off line
        {EIO, LP_PSELECD, PrinterStatus::fault},           // the error line
        {EIO, LP_POUTPA, PrinterStatus::outOfPaper},       // paper out wins over off line
        {ENOSPC, ready, PrinterStatus::outOfPaper},
        {EIO, ready, PrinterStatus::ioError},
        {ETIMEDOUT, ready, PrinterStatus::timeout},
        // Without status: errno alone.
        {ENOSPC, -1, PrinterStatus::diskFull}, // a full device or file system
        {EFBIG, -1, PrinterStatus::diskFull},  // the file-size limit
        {EDQUOT, -1, PrinterStatus::diskFull},
        {ETIMEDOUT, -1, PrinterStatus::timeout},
        {EAGAIN, -1, PrinterStatus::timeout},
        {EBUSY, -1, PrinterStatus::timeout},
        {ENODEV, -1, PrinterStatus::unavailable},
        {ENXIO, -1, PrinterStatus::unavailable},
        {EPIPE, -1, PrinterStatus::unavailable},
        {EIO, -1, PrinterStatus::ioError},
        {EFAULT, -1, PrinterStatus::ioError},
        {EINVAL, -1, PrinterStatus::ioError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::printerFailureOf(c.error, c.status), c.expected)
            << "errno " << c.error << " status " << c.status;
}

} // namespace
