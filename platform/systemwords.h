// The words that differ between the systems the programs run on: the command line's own forms of
// an option, and what the help and the start's lines say about printers, paths and manual pages.
// systemwords_posix.cpp and systemwords_windows.cpp each define them, one chosen by the build.
#pragma once
#include <span>
#include <string_view>

namespace platform {

// A whole word that the system's own programs take for an option, given as that option's short
// name: "/?" for -h on Windows. It is an option only standing alone, never as an option's value.
struct SystemOptionWord {
    std::string_view word;
    char shortName; // an option without a value
};
std::span<const SystemOptionWord> systemOptionWords();

// What a printer destination may be, after "print the load card on DEST: " in the help.
extern const char printerDestinationWords[];
// A paragraph of the calculator's help on how printing differs on this system; empty when nothing
// does.
extern const char printerHelpNote[];
// Why a chosen printer the system does not know cannot take a card, with where the printers are
// listed and how to keep the card in a file instead.
extern const char unknownPrinterWords[];
// Why a path under the home folder leads nowhere: the variable that names it is unset or empty.
extern const char noHomeWords[];
// The way to keep a card in a file, as a message on a refused path ends in parentheses.
extern const char keepInFileWords[];

// A paragraph of the tie tool's help on how its files differ on this system; empty when nothing
// does.
extern const char filesHelpNote[];

// What follows a program's name to name its manual page, as the help points to it: "(1)" for a man
// page, ".html" for the page beside the program.
extern const char manualPageEnding[];

} // namespace platform
