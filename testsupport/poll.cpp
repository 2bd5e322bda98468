#include "testsupport/poll.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

bool pollFor(const std::function<bool()>& condition, int timeoutMs, const std::function<void(int)>& between) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        // Rounded up: the last part of a millisecond is waited for too, not spun through.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        const int wait = static_cast<int>(std::min<long long>(left, pollStepMs));
        if (between) {
            between(wait);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
    }
}

} // namespace testsupport
