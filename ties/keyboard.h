// The tool's keyboard: one-key reads with and without echo, typed lines, and Ctrl-C at a prompt.
//
// Ctrl-C ends the run at every prompt but the tie dialog, which reads it as a key; the run ends
// through its one way out (runend.h), like every other end.
#pragma once
#include <cstddef>
#include <string>

namespace ties {

// readKey's codes for the keys without a character: minus their scan codes.
constexpr int upKey = -72;
constexpr int downKey = -80;
constexpr int deleteKey = -83;

// One key, shown at the cursor; Enter (13) returns the cursor to column 0. Keys without a
// character show nothing and return minus their scan code. Ctrl-C ends the run.
int readKeyEcho();

// One key, not shown; A to Z arrive as a to z, keys without a character as minus their scan code.
int readKey();

// A typed line with Backspace and Esc (clear), ended by Enter; the first `limit` characters are
// kept and the rest of the line dropped. Ctrl-C ends the run.
std::string readConsoleLine(std::size_t limit);

// A capital A to Z as its small letter; every other code unchanged.
int smallLetter(int key);

} // namespace ties
