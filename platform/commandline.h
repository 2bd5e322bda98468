// The command line: options checked against a program's own table, before anything else is touched.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One option a program's command line accepts: "-x" and "--long", with or without a value ("-P DEST",
// "-PDEST", "--printer DEST", "--printer=DEST"); id is what FoundOption gives back for it.
struct AcceptedOption {
    char shortName;
    std::string_view longName;
    bool takesValue;
    int id;
};

// One option found on the command line: the id of the option accepted, and its value.
struct FoundOption {
    int id;
    const char* value; // nullptr for an option without a value
};

// Reads argv[1] to argv[argc-1] into found, in order. An unknown option, a missing or surplus value,
// or any operand (the programs take none) gives false with its one-line reason in reason.
bool parseCommandLine(int argc, char** argv, std::span<const AcceptedOption> options, std::vector<FoundOption>& found,
                      std::string& reason);

// A text for a message (the user's words in a usage error, a name in a printer's report) with every
// control character (codes 0 to 31 and 127, and the C1 controls 128 to 159, as UTF-8 or as lone
// bytes) written as a backslash and three octal digits a byte, and a backslash as two, so that
// nothing in it acts on the terminal.
std::string escapedForMessage(std::string_view text);

// The usage error: "<program>: <reason>; try '<program> --help'" on standard error, then exit status 2.
[[noreturn]] void exitWithUsageError(std::string_view reason);

// The whole command line of a program: its own options and the two every program takes, -h/--help
// (the usage, which `usage` lays out only then, on standard output) and -V/--version ("<program>
// <version>"), each of which ends the program with status 0, as a usage error ends it with status
// 2; the system's own word for help ("/?" on Windows) is -h. Otherwise gives the program's own
// options found, in order. Ids of the program's own options must not be negative.
std::vector<FoundOption> readCommandLine(int argc, char** argv, std::span<const AcceptedOption> ownOptions,
                                         std::string_view programName, std::string (*usage)());

// One of a program's own options in its help: as it is typed, and what it does.
struct HelpOption {
    std::string_view option; // "-P, --printer DEST"
    std::string text;
};

// A program's help, as helpText lays it out for an 80-column terminal.
struct HelpPage {
    std::string_view program;     // "vorlanx"
    std::string_view operands;    // after the name in the synopsis ("[-P DEST]"); may be empty
    std::string_view description; // a paragraph
    std::span<const HelpOption> options;
    std::string_view note;        // a paragraph before the pointer to the manual; may be empty
    std::string_view manualTopics; // "the screens, the keys and the printer"
};

// The help: the synopsis, then the description, the options and the note, each filled into lines
// of at most 80 columns at its blanks; the options in two columns, the second starting two blanks
// after the longest option, with -h and -V (and the system's own help word) added; last "See
// <manual page> for <topics>.".
std::string helpText(const HelpPage& page);

} // namespace platform
