// What the Windows console (terminal_windows.cpp) and its control handler (signals_windows.cpp) give
// each other.
#pragma once

namespace platform::realconsole {

// ---- from the console, for the handler ----

// Ends the program from another thread than the one that runs it (the control handler's): waits for
// a drawing under way to finish, stops the program's thread where it is, runs the program's own
// clean-up, gives the console back and ends the process with this status. Never returns.
[[noreturn]] void endFromOtherThread(int status);

// Puts the break key (Ctrl+C) into the console's input, for the program to read as if typed.
void typeBreakKey();

// ---- from the handler, for the console ----

// Installs the console control handler: Ctrl+C and Ctrl+Break sent as events are the break key,
// closing the window, a logoff and a shutdown end the program as a lost terminal does on Unix.
void installControlHandler();

} // namespace platform::realconsole
