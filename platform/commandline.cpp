#include "platform/commandline.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/exitstatus.h"
#include "platform/systemwords.h"
#include "platform/version.h"

namespace platform {

namespace {

// Negative, so that they cannot collide with a program's own ids: readCommandLine hands on only
// ids from 0 up.
enum StandardOption { helpOption = -1, versionOption = -2 };

constexpr AcceptedOption standardOptions[] = {
    {'h', "help", false, helpOption},
    {'V', "version", false, versionOption},
};

// Three digits cover a byte: its top two bits, then three and three. 0x1B gives 0, 3, 3 and so
// \033; 0x9B gives \233.
void appendOctal(std::string& out, unsigned char byte) {
    const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    // The array has no closing NUL, so its length of four is passed along.
    out.append(digits, sizeof digits);
}

const AcceptedOption* findShort(std::span<const AcceptedOption> options, char name) {
    for (const AcceptedOption& option : options)
        if (option.shortName == name) return &option;
    return nullptr;
}

// The option a system's own word stands for ("/?" on Windows), when the program takes it.
const AcceptedOption* findSystemWord(std::span<const AcceptedOption> options, std::string_view word) {
    for (const SystemOptionWord& systemWord : systemOptionWords())
        if (systemWord.word == word) return findShort(options, systemWord.shortName);
    return nullptr;
}

const AcceptedOption* findLong(std::span<const AcceptedOption> options, std::string_view name) {
    // The test for an empty longName matters for a word such as "--=x", whose name is empty:
    // without it an option that has no long form would match.
    for (const AcceptedOption& option : options)
        if (!option.longName.empty() && option.longName == name) return &option;
    return nullptr;
}

constexpr std::size_t helpWidth = 80;

// Fills text into lines of at most helpWidth columns at its blanks, the first line after `first`,
// every later one after `indent` blanks; a word longer than a line stands alone on its own.
std::string filled(std::string_view text, std::string_view first, std::size_t indent) {
    std::string out(first);
    std::size_t lineStart = 0;
    bool lineEmpty = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!lineEmpty && out.size() - lineStart + 1 + word.size() > helpWidth) {
            out += '\n';
            lineStart = out.size();
            out.append(indent, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty) out += ' ';
        out += word;
        lineEmpty = false;
    }
    return out + '\n';
}

// The two options every help shows, by their short names, for the system's own words to join.
struct StandardRow {
    char shortName;
    std::string_view option;
    std::string_view text;
};
constexpr StandardRow standardRows[] = {
    {'h', "-h, --help", "show this help and exit"},
    {'V', "-V, --version", "show the version and exit"},
};

} // namespace

std::string helpText(const HelpPage& page) {
    const std::string program(page.program);
    std::string text = "Usage: " + program + (page.operands.empty() ? "" : " " + std::string(page.operands)) + "\n";
    text += "       " + program + " -h | -V";
    for (const SystemOptionWord& word : systemOptionWords()) text.append(" | ").append(word.word);
    text += "\n" + filled(page.description, "", 0) + "\n";
    struct Row {
        std::string option;
        std::string_view text;
    };
    std::vector<Row> rows;
    for (const HelpOption& option : page.options) rows.push_back({std::string(option.option), option.text});
    for (const StandardRow& row : standardRows) {
        rows.push_back({std::string(row.option), row.text});
        for (const SystemOptionWord& word : systemOptionWords())
            if (word.shortName == row.shortName) rows.back().option.append(", ").append(word.word);
    }
    std::size_t widest = 0;
    for (const Row& row : rows) widest = std::max(widest, row.option.size());
    const std::size_t column = 2 + widest + 2;
    for (const Row& row : rows) {
        std::string first = "  " + row.option;
        first.resize(column, ' ');
        text += filled(row.text, first, column);
    }
    text += "\n";
    if (!page.note.empty()) text += filled(page.note, "", 0) + "\n";
    return text + "See " + program + manualPageEnding + " for " + std::string(page.manualTopics) + ".\n";
}

std::string escapedForMessage(std::string_view text) {
    std::string shownText;
    for (std::size_t at = 0; at < text.size();) {
        // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then compare
        // as less than 32.
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            shownText += "\\\\";
        } else if (byte < 32 || byte == 127) {
            appendOctal(shownText, byte);
        } else if (byte >= 0x80) {
            // A C1 control acts on a terminal too: CSI (U+009B) in UTF-8 on xterm, the lone byte
            // 0x9B on a terminal of 8-bit controls. Every other character goes whole.
            const std::size_t length = firstUtf8Character(text.substr(at)).length;
            // U+0080 to U+009F are 0xC2 and a second byte below 0xA0 in UTF-8: C2 9B is escaped as
            // \302\233, while C2 A0 passes. A length of 0 means no character could be read here,
            // so the byte is judged alone.
            const bool control = length == 0 ? byte < 0xA0 : length == 2 && byte == 0xC2 &&
                                                                  static_cast<unsigned char>(text[at + 1]) < 0xA0;
            // At least one byte is used up each time, or the loop would stand still on a byte that
            // starts no character.
            const std::size_t used = length == 0 ? 1 : length;
            for (std::size_t part = at; part < at + used; ++part) {
                if (control)
                    appendOctal(shownText, static_cast<unsigned char>(text[part]));
                else
                    shownText += text[part];
            }
            at += used;
            continue;
        } else {
            shownText += text[at];
        }
        ++at;
    }
    return shownText;
}

bool parseCommandLine(int argc, char** argv, std::span<const AcceptedOption> options, std::vector<FoundOption>& found,
                      std::string& reason) {
    for (int at = 1; at < argc; ++at) {
        std::string_view word = argv[at];
        const AcceptedOption* option = nullptr;
        const char* value = nullptr;
        if (word.size() > 2 && word.substr(0, 2) == "--") {
            std::string_view name = word.substr(2);
            std::size_t equals = name.find('=');
            if (equals != std::string_view::npos) name = name.substr(0, equals);
            option = findLong(options, name);
            if (option == nullptr) {
                reason = "unknown option '--" + escapedForMessage(name) + "'";
                return false;
            }
            if (equals != std::string_view::npos) {
                if (!option->takesValue) {
                    reason = "option '--" + std::string(name) + "' takes no value";
                    return false;
                }
                value = argv[at] + 2 + equals + 1;
            }
        } else if (word.size() >= 2 && word[0] == '-' && word != "--") {
            // Short options may be grouped, as getopt takes them: "-hV" is -h and -V. One that takes
            // a value takes the rest of the word ("-hPlp") or, at the word's end, the next word.
            for (std::size_t letter = 1; letter < word.size(); ++letter) {
                const std::string name = "-" + escapedForMessage(word.substr(letter, 1));
                option = findShort(options, word[letter]);
                if (option == nullptr) {
                    reason = "unknown option '" + name + "'";
                    return false;
                }
                if (!option->takesValue) {
                    found.push_back({option->id, nullptr});
                    continue;
                }
                if (letter + 1 < word.size()) value = argv[at] + letter + 1;
                else if (at + 1 < argc) value = argv[++at];
                // An empty value names nothing, so it counts as none.
                if (value == nullptr || *value == '\0') {
                    reason = "option '" + name + "' needs a value";
                    return false;
                }
                found.push_back({option->id, value});
                break;
            }
            continue;
        } else if (word == "--") {
            // It ends the options, and nothing may follow it.
            if (at + 1 >= argc) continue;
            reason = "no operands are taken after '--'";
            return false;
        } else if (const AcceptedOption* systemOption = findSystemWord(options, word)) {
            found.push_back({systemOption->id, nullptr});
            continue;
        } else {
            reason = "unexpected argument '" + escapedForMessage(word) + "'";
            return false;
        }
        if (option->takesValue && value == nullptr) {
            if (at + 1 < argc) value = argv[++at];
        }
        // An empty value names nothing, so it counts as none.
        if (option->takesValue && (value == nullptr || *value == '\0')) {
            std::string_view name = word.substr(0, word.find('='));
            reason = "option '" + std::string(name) + "' needs a value";
            return false;
        }
        found.push_back({option->id, value});
    }
    return true;
}

// The reason is printed as it is, so a caller must have escaped any user text in it. The precision
// is needed because a string_view need not end in a NUL.
void exitWithUsageError(std::string_view reason) {
    std::fprintf(stderr, "%s: %.*s; try '%s --help'\n", program_invocation_short_name, static_cast<int>(reason.size()),
                 reason.data(), program_invocation_short_name);
    std::exit(exitUsage);
}

std::vector<FoundOption> readCommandLine(int argc, char** argv, std::span<const AcceptedOption> ownOptions,
                                         std::string_view programName, std::string (*usage)()) {
    std::vector<AcceptedOption> options(ownOptions.begin(), ownOptions.end());
    options.insert(options.end(), std::begin(standardOptions), std::end(standardOptions));
    std::vector<FoundOption> found;
    std::string reason;
    if (!parseCommandLine(argc, argv, options, found, reason)) exitWithUsageError(reason);
    std::vector<FoundOption> own;
    bool wantHelp = false;
    bool wantVersion = false;
    for (const FoundOption& option : found) {
        wantHelp = wantHelp || option.id == helpOption;
        wantVersion = wantVersion || option.id == versionOption;
        if (option.id >= 0) own.push_back(option);
    }
    // Help before version, whatever their order, as the usage names both.
    if (wantHelp) {
        const std::string text = usage();
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    else if (wantVersion) std::printf("%.*s %s\n", static_cast<int>(programName.size()), programName.data(), PROGRAM_VERSION);
    if (wantHelp || wantVersion) {
        // A full disk or a closed standard output must not pass for a help that was shown.
        std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? exitNormal : exitFailure);
    }
    return own;
}

} // namespace platform
