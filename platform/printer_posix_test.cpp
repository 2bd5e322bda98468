// The real printer port on paths a test can make: files, FIFOs, missing paths and failing devices.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/printer.h"
#include "platform/printer_testing.h"

namespace {

using platform::PrinterStatus;

struct PrinterPortTest : ::testing::Test {
    std::string folder;

    void SetUp() override {
        char name[] = "/tmp/printer_testXXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        platform::setPrinterPathsForTest({});
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return folder + "/" + name; }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static PrinterStatus sendAll(std::string_view bytes) {
        for (char byte : bytes) {
            PrinterStatus status = platform::printerSend(static_cast<std::uint8_t>(byte));
            if (status != PrinterStatus::ok) return status;
        }
        return PrinterStatus::ok;
    }
};

TEST_F(PrinterPortTest, aFileLinkedThereTakesTheBytesRawAndAtOnce) {
    std::string file = path("lp0");
    { std::ofstream create(file); }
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

TEST_F(PrinterPortTest, aFifoTakesTheBytesAsTheyCome) {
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

TEST_F(PrinterPortTest, noPrinterAnywhereIsUnavailable) {
    platform::setPrinterPathsForTest({path("lp0"), path("usb-lp0")});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    std::string locked = path("locked");
    { std::ofstream create(locked); }
    ::chmod(locked.c_str(), 0);
    if (::geteuid() != 0) { // root opens it anyway
        platform::setPrinterPathsForTest({locked});
        EXPECT_EQ(platform::printerSend('x'), PrinterStatus::unavailable);
    }
}

TEST_F(PrinterPortTest, aFailingDeviceReportsWithoutRetrying) {
    // /dev/full refuses every byte with ENOSPC and answers no status request.
    platform::setPrinterPathsForTest({"/dev/full"});
    EXPECT_EQ(platform::printerSend('x'), PrinterStatus::outOfPaper);
}

TEST(PrinterFailure, errnoAndStatusBitsToResults) {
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
        {ENOSPC, -1, PrinterStatus::outOfPaper},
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
