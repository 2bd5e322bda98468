// Test-side control of the scripted terminal and printer: runs a program body in a child process
// on a key script and hands back what the screen, the printer and the exit showed.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"
#include "platform/screen.h"

namespace script {

// In a key script: discardTypedKeys() throws away the keys before this mark, not those after it.
constexpr int pauseMark = -1;

struct Options {
    bool consoleIsTerminal = true;
    platform::PrinterStatus printerFailure = platform::PrinterStatus::ok; // what a refused card gives; ok: none
    int printerRefusals = -1;       // cards refused before the printer is mended; -1 every card
    bool printerWaits = false;      // the printer keeps the program waiting: a Ctrl+C next in the keys stops it
    std::string printerDestination; // the printer's name in failure reports
    std::string printerReason;      // the printer's words for a refusal in failure reports
    platform::PrinterStatus keepFailure = platform::PrinterStatus::ok; // what keeping a card in a file gives
    std::string keptFolder = "/desk"; // the folder a kept card's full path names
    std::string workDir;      // the child changes to this folder first when not empty
};

struct PrinterJob {
    std::size_t end;   // the printer's byte count when the card was taken
    std::string title;
};

struct Transcript {
    std::vector<platform::Screen> waits; // the screen at each key wait, in order
    platform::Screen final;              // the screen when the program ended
    std::string printer;                 // every card the printer took, in order
    std::vector<PrinterJob> printerJobs; // every card taken, in order
    std::string kept;                    // every card kept in a file
    int bells = 0;
    int status = -1;                     // exit status given to endProgram
    bool ranOutOfKeys = false;           // the program waited for a key after the script's last
    std::string stderrText;              // what the program wrote on standard error

    // The 80 codes of a row of the final screen.
    std::string row(int row) const;
};

// Keys for a byte string: each byte is its own key code ("\r" is Enter, "\x1b" Esc).
std::vector<int> keysOf(std::string_view text);

// Runs body in a child process on these keys. The child ends through endProgram, when the keys run
// out, or when body returns (status 0).
Transcript run(const std::vector<int>& keys, const std::function<void()>& body, const Options& options = {});

// The 80 codes of a row of any screen.
std::string rowOf(const platform::Screen& screen, int row);

} // namespace script

// Joins two key scripts (at global scope, so every test finds it without a using-declaration).
std::vector<int> operator+(std::vector<int> keys, const std::vector<int>& more);
