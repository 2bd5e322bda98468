// The terminal backend: shows the cell screen, reads keys, and restores the terminal on every way out.
// Two implementations exist, chosen at link time: terminal_posix.cpp with its signal handlers in
// signals_posix.cpp (the real terminal) and terminal_script.cpp (keys from a script, for tests).
#pragma once

namespace platform {

// Takes the controlling terminal (raw mode, handlers for signals and resizes). Returns false, after a
// one-line message on standard error, when the program has no terminal to run on.
bool startTerminal();

// Draws the changed cells in one write, then waits for a key and returns its code (platform/keys.h).
int waitKey();

// Sounds the bell with the next drawing of the screen.
void ringBell();

// Draws the changed cells now, without waiting for a key.
void showScreen();

// Takes in what the terminal has sent, without waiting: true when Ctrl+C is among the keys typed
// and not yet taken, for breaking off a wait that reads no keys (a printer's).
bool breakKeyTyped();

// Pauses briefly and throws away every key typed so far.
void discardTypedKeys();

// True when keyboard and screen are a terminal, not redirected (standard input and output).
bool consoleIsTerminal();

// Draws the screen a last time, restores the terminal and ends the program with this status.
[[noreturn]] void endProgram(int status);

// Registers the program's own clean-up (removing a half-made file, say). It runs once, on every way
// out: endProgram, exit, a lost terminal and every signal that ends the program, before the terminal
// is restored. It may run inside a signal handler, so it must be async-signal-safe.
void setEndCleanup(void (*cleanup)());

} // namespace platform
