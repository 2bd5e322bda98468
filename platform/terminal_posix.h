// What the real terminal (terminal_posix.cpp) and its signal handlers (signals_posix.cpp) give each other.
#pragma once

namespace platform::realterminal {

// ---- from the terminal, for the handlers: each of these is async-signal-safe ----

// Runs the program's own clean-up (setEndCleanup), once, however often it is called.
void runEndCleanup();

// Gives the terminal back as it was before the start (modes, colours, cursor), once, however often
// it is called; nothing when raw mode is off.
void restoreTerminal();

// True while the program has the terminal in raw mode.
bool terminalTaken();

// True when the program's process group has the terminal.
bool inForeground();

// ---- from the handlers, for the terminal ----

// Installs the handlers: every signal that would end the program restores the terminal first, the
// stop signals give it back for the time of the stop, a resize and a continue wake waitKey.
void installHandlers();

// Opens the pipe the handlers wake waitKey through. False, with errno set, when it cannot.
bool openWakePipe();

// Closes the wake-up pipe, if it is open.
void closeWakePipe();

// The wake-up pipe's end to poll: readable after a resize or a continue.
int wakeupFd();

// Reads away the wake-up bytes the handlers have sent so far.
void drainWakeupPipe();

// True when a resize or a continue has come and not yet been taken.
bool wakeupPending();

// True when the window was resized (SIGWINCH) since the last call.
bool takeResized();

// True when the program was continued (SIGCONT) since the last call.
bool takeContinued();

} // namespace platform::realterminal
