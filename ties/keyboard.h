// The tool's keyboard: one-key reads with and without echo, typed lines, and Ctrl-C at a prompt.
//
// Ctrl-C ends the run at every prompt but the tie dialog, which reads it as a key; the run ends
// through its one way out (runend.h), like every other end.
#pragma once
#include <cstddef>
#include <string>

#include "platform/keys.h"

namespace ties {

// The tool's reads give a character as its code page 437 code (keys::enter, keys::backspace,
// keys::ctrlC) and a key without one as minus its scan code: Up -72, Down -80, Del -83. This maps a
// key as platform/keys.h names it for both programs to the code the reads give for it, so that the
// dialogs compare against named keys: codeReadFor(keys::up) is -72. It reads nothing itself.
constexpr int codeReadFor(int key) { return keys::isExtended(key) ? -keys::scanCode(key) : key; }

// One key, shown at the cursor; Enter returns the cursor to column 0. Keys without a character show
// nothing and come as codeReadFor gives them. Ctrl-C ends the run.
int readKeyEcho();

// One key, not shown; A to Z arrive as a to z, keys without a character as codeReadFor gives them.
// Ctrl-C arrives as keys::ctrlC. A character the PC lacks rings the bell and is passed over.
int readKey();

// A typed line with Backspace and Esc (clear), ended by Enter; the first `limit` characters are
// kept and the rest of the line dropped. Ctrl-C ends the run.
std::string readConsoleLine(std::size_t limit);

// A capital A to Z as its small letter; every other code unchanged.
int smallLetter(int key);

} // namespace ties
