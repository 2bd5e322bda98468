// The calculator's run: start, title screen, instructions, the main loop of passes and the exit.
#pragma once

namespace vorlanx {

// The whole run; ends the program with status 0 once the user wants no other bullet.
[[noreturn]] void runCalculator();

// One pass, from the data-entry screen to the chart or the printed insert, or to a refusal.
void calculateBullet();

} // namespace vorlanx
