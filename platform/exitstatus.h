// The exit statuses of both programs, as a shell and a caller's script read them.
#pragma once

namespace platform {

constexpr int exitNormal = 0;
constexpr int exitFailure = 1;     // a failure report, or no terminal fit to run on
constexpr int exitUsage = 2;       // a command line the program does not take
constexpr int exitSignalBase = 128;
constexpr int exitHangup = exitSignalBase + 1;      // the terminal went away (SIGHUP's number)
constexpr int exitInterrupted = exitSignalBase + 2; // Ctrl+C (SIGINT's number)

} // namespace platform
