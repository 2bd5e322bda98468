#include "testsupport/poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(PollFor, AConditionThatHoldsAtOnceIsNotWaitedFor) {
    int waits = 0;
    EXPECT_TRUE(testsupport::pollFor([] { return true; }, 0, [&](int) { ++waits; }));
    EXPECT_EQ(waits, 0);
}

TEST(PollFor, WaitsBetweenChecksUntilTheConditionHolds) {
    int checks = 0;
    std::vector<int> waits;
    EXPECT_TRUE(testsupport::pollFor([&] { return ++checks == 3; }, 5000, [&](int ms) { waits.push_back(ms); }));
    EXPECT_EQ(checks, 3);
    ASSERT_EQ(waits.size(), 2u);
    for (int ms : waits) {
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, testsupport::pollStepMs);
    }
}

// Never true: false once the time is up, checked again after each wait, and the waits together no
// longer than the time given (each wait here spends all it is allowed).
TEST(PollFor, GivesUpWhenTheTimeIsUp) {
    constexpr int timeoutMs = 3 * testsupport::pollStepMs + 5;
    int checks = 0;
    int waits = 0;
    int waited = 0;
    EXPECT_FALSE(testsupport::pollFor([&] { return ++checks < 0; }, timeoutMs, [&](int ms) {
        ++waits;
        waited += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }));
    EXPECT_EQ(checks, waits + 1);
    EXPECT_GE(waits, 1);
    EXPECT_LE(waited, timeoutMs);
}

} // namespace
