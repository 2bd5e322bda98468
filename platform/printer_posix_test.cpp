// The real printer port on paths a test can make: files, FIFOs, missing paths and failing devices.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/printer.h"
#include "platform/printer_testing.h"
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
    static PrinterStatus sendAll(std::string_view bytes) {
        for (char byte : bytes) {
            PrinterStatus status = platform::printerSend(static_cast<std::uint8_t>(byte));
            if (status != PrinterStatus::ok) return status;
        }
        return PrinterStatus::ok;
    }
};

TEST_F(PrinterPortTest, AFileLinkedThereTakesTheBytesRawAndAtOnce) {
    std::string file = path("lp0");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({path("missing"), file});
    using namespace std::string_literals;
    std::string bytes = "LOAD\r\n\x1b\x0c\xff\0end\0"s;
    ASSERT_EQ(sendAll(bytes), PrinterStatus::ok);
    EXPECT_EQ(contents(file), bytes); // unbuffered: already there before the port is closed
    platform::printerClose();
    ASSERT_EQ(sendAll("more"), PrinterStatus::ok); // opened again at the next use, after what was there
    platform::printerClose();
    EXPECT_EQ(contents(file), bytes + "more");
}

TEST_F(PrinterPortTest, AFifoTakesTheBytesAsTheyCome) {
    std::string fifo = path("lp0");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::setPrinterPathsForTest({fifo});
    // No reader: nothing takes the bytes.
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(sendAll("card\r\n"), PrinterStatus::ok);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_STREQ(got, "card\r\n");
    // The reader goes away: the next byte is refused, and the program is not killed by SIGPIPE.
    ::close(reader);
    EXPECT_EQ(platform::printerSend('y'), PrinterStatus::unavailable);
}

TEST_F(PrinterPortTest, NoPrinterAnywhereIsUnavailable) {
    platform::setPrinterPathsForTest({path("lp0"), path("usb-lp0")});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    std::string locked = path("locked");
    ASSERT_TRUE(testsupport::writeFile(locked, ""));
    ::chmod(locked.c_str(), 0);
    if (::geteuid() != 0) { // root opens it anyway
        platform::setPrinterPathsForTest({locked});
        EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    }
}

TEST_F(PrinterPortTest, AFullDeviceIsAFullDiskNotAPrinterOutOfPaper) {
    // /dev/full refuses every byte with ENOSPC and answers no status request.
    platform::setPrinterPathsForTest({"/dev/full"});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::diskFull);
}

// The file-size limit stops a card file as a full disk would, and does not end the program.
TEST_F(PrinterPortTest, AFileAtTheSizeLimitIsAFullDisk) {
    const std::string file = path("card.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit limit {4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::setPrinterDestination(file.c_str());
        const bool taken = sendAll("card") == PrinterStatus::ok;
        ::_exit(taken && platform::printerSend('!') == PrinterStatus::diskFull ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(contents(file), "card");
}

TEST_F(PrinterPortTest, AChosenPathIsThePortAndIsNamedWhenItFails) {
    std::string file = path("card.txt");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({path("lp0")}); // not tried: a path was chosen
    platform::setPrinterDestination(file.c_str());
    ASSERT_EQ(sendAll("card\r\n"), PrinterStatus::ok);
    EXPECT_EQ(platform::printerEndJob("vorlanx load card: 30-06"), PrinterStatus::ok); // the file has it already
    EXPECT_EQ(contents(file), "card\r\n");
    EXPECT_EQ(platform::printerDestinationName(), file);
    platform::printerClose();

    std::string missing = path("no-folder/card.txt");
    platform::setPrinterDestination(missing.c_str());
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), missing);
}

// Keeping the cards in a file must not need the file made first; the default ports are never made.
TEST_F(PrinterPortTest, AChosenFileThatIsNotThereYetIsMadeButAPortIsNot) {
    std::string port = path("lp0");
    platform::setPrinterPathsForTest({port});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    EXPECT_FALSE(std::filesystem::exists(port));

    std::string file = path("cards.txt");
    platform::setPrinterDestination(file.c_str());
    ASSERT_EQ(sendAll("card\r\n"), PrinterStatus::ok);
    platform::printerClose();
    ASSERT_EQ(sendAll("next\r\n"), PrinterStatus::ok);
    platform::printerClose();
    EXPECT_EQ(contents(file), "card\r\nnext\r\n");
}

TEST_F(PrinterPortTest, TheEnvironmentsPathIsAppendedTo) {
    std::string file = path("card.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "kept\r\n"));
    ::setenv(ownVariable, file.c_str(), 1);
    ::setenv("LPDEST", "office", 1);
    ASSERT_EQ(sendAll("card\r\n"), PrinterStatus::ok);
    platform::printerClose();
    ::unsetenv("LPDEST");
    ::unsetenv(ownVariable);
    EXPECT_EQ(contents(file), "kept\r\ncard\r\n");
}

TEST_F(PrinterPortTest, WithoutLibcupsADestinationIsUnavailableAndTheDefaultIsThePort) {
    platform::setPrinterDestination("office");
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), "office");
    platform::printerClose();

    ::setenv("PRINTER", "office", 1);
    platform::setPrinterDestination("");
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    ::unsetenv("PRINTER");
    platform::printerClose();

    std::string file = path("lp0");
    ASSERT_TRUE(testsupport::writeFile(file, ""));
    platform::setPrinterPathsForTest({file});
    ASSERT_EQ(sendAll("card"), PrinterStatus::ok);
    EXPECT_EQ(contents(file), "card");
    EXPECT_EQ(platform::printerDestinationName(), file);
}

TEST_F(PrinterPortTest, NoPortOpensAndTheReportNamesEveryPathTried) {
    platform::setPrinterPathsForTest({path("lp0"), path("usb-lp0")});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    EXPECT_EQ(platform::printerDestinationName(), path("lp0") + ", " + path("usb-lp0"));
}

std::map<std::string, std::string> fakeEnvironment;

const char* fakeLookup(const char* variable) {
    auto found = fakeEnvironment.find(variable);
    return found == fakeEnvironment.end() ? nullptr : found->second.c_str();
}

TEST(PrinterRoute, TheFirstChoiceThatIsSetWins) {
    using platform::RouteKind;
    struct Case {
        std::string chosen;
        std::map<std::string, std::string> environment;
        RouteKind kind;
        std::string name;
    };
    const std::map<std::string, std::string> every = {
        {ownVariable, "own"}, {"LPDEST", "lpdest"}, {"PRINTER", "printer"}, {"HOME", "/home/me"}};
    const Case cases[] = {
        {"office", every, RouteKind::queue, "office"},
        {"/dev/usb/lp1", every, RouteKind::path, "/dev/usb/lp1"},
        {"", every, RouteKind::queue, "own"},
        {"", {{ownVariable, "/home/me/card.txt"}, {"LPDEST", "lpdest"}}, RouteKind::path, "/home/me/card.txt"},
        {"", {{ownVariable, "~/card.txt"}, {"HOME", "/home/me"}}, RouteKind::path, "/home/me/card.txt"},
        {"./card.txt", every, RouteKind::path, "./card.txt"},
        {"~/cards/card.txt", every, RouteKind::path, "/home/me/cards/card.txt"},
        // A name without one of the path forms is a destination, even if a file of that name exists.
        {"card.txt", every, RouteKind::queue, "card.txt"},
        {"", {{"LPDEST", "lpdest"}, {"PRINTER", "printer"}}, RouteKind::queue, "lpdest"},
        {"", {{"PRINTER", "printer"}}, RouteKind::queue, "printer"},
        // lp and lpr read LPDEST and PRINTER as destination names only.
        {"", {{"LPDEST", "/tmp/x"}}, RouteKind::queue, "/tmp/x"},
        {"", {{"PRINTER", "./x"}, {"HOME", "/home/me"}}, RouteKind::queue, "./x"},
        {"", {{"PRINTER", "office/draft"}}, RouteKind::queue, "office/draft"},
        // An empty value is no choice.
        {"", {{ownVariable, ""}, {"LPDEST", ""}, {"PRINTER", "printer"}}, RouteKind::queue, "printer"},
        {"", {{ownVariable, ""}}, RouteKind::cupsDefaultThenPorts, ""},
        {"", {}, RouteKind::cupsDefaultThenPorts, ""},
    };
    platform::setPrinterVariable(ownVariable);
    for (const auto& c : cases) {
        fakeEnvironment = c.environment;
        const platform::PrinterRoute route = platform::choosePrinterRoute(c.chosen, fakeLookup);
        EXPECT_EQ(route.kind, c.kind) << "chosen '" << c.chosen << "', " << c.environment.size() << " variables";
        EXPECT_EQ(route.name, c.name) << "chosen '" << c.chosen << "', " << c.environment.size() << " variables";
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
        {"~/card.txt", nullptr, "/card.txt"},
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
    };
    const Case cases[] = {
        {path("card.txt"), PrinterChoice::usable},
        {existing, PrinterChoice::usable},
        {"/dev/null", PrinterChoice::usable}, // a device, but not a terminal
        {path("no-folder/card.txt"), PrinterChoice::missingFolder},
        {existing + "/card.txt", PrinterChoice::missingFolder}, // a file is no folder
        {folder.path.string(), PrinterChoice::notWritable},
        {"/dev/tty", PrinterChoice::ownTerminal},
        // Root may write anywhere but on a file system mounted read-only.
        {readOnly + "/card.txt", ::geteuid() == 0 ? PrinterChoice::usable : PrinterChoice::readOnlyFolder},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::checkPrinterPath(c.path), c.verdict) << c.path;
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
