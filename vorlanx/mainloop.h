// The calculator's run: the start (the console taken, the notice line built), title screen,
// instructions, the main loop of passes and the exit sequence. main settles only the command line
// and the printer before it.
#pragma once

namespace vorlanx {

// The whole run, from taking the terminal (startConsole) on; ends the program with status 0 through
// the exit sequence once the user wants no other bullet.
[[noreturn]] void runCalculator();

// One pass, from the data-entry screen to the chart or the printed insert, or to a refusal.
void calculateBullet();

} // namespace vorlanx
