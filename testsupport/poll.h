// Waiting in the tests: the one loop that checks a condition until it holds or its time is up.
#pragma once
#include <functional>

namespace testsupport {

// The longest wait between two checks of pollFor, in milliseconds.
inline constexpr int pollStepMs = 10;

// Checks condition() until it holds (true) or timeoutMs have passed (false); it is checked at least
// once. Between two checks, between(ms) spends at most ms milliseconds (never more than pollStepMs or
// the time left): reading a program's output, say, so that it returns as soon as there is some. Without
// between, the wait is a sleep.
bool pollFor(const std::function<bool()>& condition, int timeoutMs,
             const std::function<void(int milliseconds)>& between = {});

} // namespace testsupport
