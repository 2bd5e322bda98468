// The calculator's run: start, title screen, instructions, the main loop of passes and the exit.
#pragma once
#include <string>

// Shown on the title screen only; built once at start from its stored character codes.
extern std::string noticeLine;

// The whole run; ends the program with status 0 once the user wants no other bullet.
[[noreturn]] void runCalculator();

void buildNoticeLine();

// True when the instructions are wanted (the answer is anything but "N").
bool showTitleScreen();

void showInstructions();

// One pass, from the data-entry screen to the chart or the printed insert, or to a refusal.
void calculateBullet();

// True when the answer is "Y".
bool askAnotherBullet();
