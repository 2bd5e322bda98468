#include "platform/commandline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr platform::AcceptedOption options[] = {
    {'h', "help", false, 1},
    {'P', "printer", true, 2},
};

struct Case {
    std::vector<std::string> words;
    bool accepted;
    std::vector<std::pair<int, std::string>> found; // id and value ("" for none)
    std::string reason;
};

const Case cases[] = {
    {{}, true, {}, ""},
    {{"-h"}, true, {{1, ""}}, ""},
    {{"--help"}, true, {{1, ""}}, ""},
    {{"-P", "lp"}, true, {{2, "lp"}}, ""},
    {{"-P/dev/null"}, true, {{2, "/dev/null"}}, ""},
    {{"--printer", "lp"}, true, {{2, "lp"}}, ""},
    {{"--printer=lp"}, true, {{2, "lp"}}, ""},
    {{"--printer="}, false, {}, "option '--printer' needs a value"},
    {{"-P", ""}, false, {}, "option '-P' needs a value"},
    {{"-P", "-h"}, true, {{2, "-h"}}, ""},      // a value may look like an option
    {{"-h", "--"}, true, {{1, ""}}, ""},
    {{"-P"}, false, {}, "option '-P' needs a value"},
    {{"--printer"}, false, {}, "option '--printer' needs a value"},
    {{"-x"}, false, {}, "unknown option '-x'"},
    {{"--hel"}, false, {}, "unknown option '--hel'"},
    // Grouped short options, the one with a value last: its value is the word's rest or the next word.
    {{"-hh"}, true, {{1, ""}, {1, ""}}, ""},
    {{"-hPlp"}, true, {{1, ""}, {2, "lp"}}, ""},
    {{"-hP", "lp"}, true, {{1, ""}, {2, "lp"}}, ""},
    {{"-Ph"}, true, {{2, "h"}}, ""},
    {{"-hP"}, false, {}, "option '-P' needs a value"},
    {{"-hx"}, false, {}, "unknown option '-x'"},
    {{"-xh"}, false, {}, "unknown option '-x'"},
    {{"--help=yes"}, false, {}, "option '--help' takes no value"},
    {{"RESULT.TXT"}, false, {}, "unexpected argument 'RESULT.TXT'"},
    {{"-"}, false, {}, "unexpected argument '-'"},
    {{""}, false, {}, "unexpected argument ''"},
    {{"--", "x"}, false, {}, "no operands are taken after '--'"},
    {{"-h", "x"}, false, {}, "unexpected argument 'x'"},
    // Windows' help word is an argument like any other here.
    {{"/?"}, false, {}, "unexpected argument '/?'"},
    // The user's words in a reason go to the terminal: their control characters are shown escaped.
    {{"x\x1b[2J"}, false, {}, "unexpected argument 'x\\033[2J'"},
    {{"-\x1b[2J"}, false, {}, "unknown option '-\\033'"},
    {{"--\x1b[2J=x"}, false, {}, "unknown option '--\\033[2J'"},
    {{"--help\t=x"}, false, {}, "unknown option '--help\\011'"},
};

TEST(CommandLine, ReadsEveryFormAndRefusesTheRestWithItsReason) {
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.words;
        storage.insert(storage.begin(), "program");
        std::vector<char*> argv;
        for (std::string& word : storage) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<platform::FoundOption> found;
        std::string reason;
        bool accepted = platform::parseCommandLine(static_cast<int>(storage.size()), argv.data(), options, found, reason);
        std::string shown = ::testing::PrintToString(c.words);
        ASSERT_EQ(accepted, c.accepted) << shown;
        if (!accepted) {
            EXPECT_EQ(reason, c.reason) << shown;
            continue;
        }
        ASSERT_EQ(found.size(), c.found.size()) << shown;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].id, c.found[k].first) << shown;
            EXPECT_EQ(found[k].value == nullptr ? "" : std::string(found[k].value), c.found[k].second) << shown;
        }
    }
}

TEST(MessageText, ControlCharactersAreEscapedNeverRaw) {
    using namespace std::string_literals;
    struct Shown {
        std::string text;
        std::string shown;
    };
    const Shown texts[] = {
        {"./card.txt", "./card.txt"},
        {"./no/\x1b[2Jcard", "./no/\\033[2Jcard"},
        {"a\rb\nc\td", "a\\015b\\012c\\011d"},
        {"nul\0end"s, "nul\\000end"},
        {"del\x7f", "del\\177"},
        {"back\\slash", "back\\\\slash"}, // so an escape typed as text is not taken for one
        {"caf\xc3\xa9", "caf\xc3\xa9"},    // other bytes as they are
        // C1 controls: CSI as UTF-8 (U+009B), which xterm acts on, and as the lone byte an 8-bit
        // terminal takes for CSI; a character whose second byte looks like one stays whole.
        {"./no/\xc2\x9b" "2Jcard", "./no/\\302\\233" "2Jcard"},
        {"q\x9b" "2J", "q\\233" "2J"},
        {"\xc2\x85x\xc2\xa0", "\\302\\205x\xc2\xa0"},
        {"\xe2\x94\x9c\xc3", "\xe2\x94\x9c\xc3"},
    };
    for (const auto& c : texts) EXPECT_EQ(platform::escapedForMessage(c.text), c.shown) << c.shown;
}

// The help's layout: the option column two blanks after the longest option, -h and -V added, and
// each paragraph filled at its blanks into lines of at most 80 columns.
TEST(HelpText, LaysOutTheSynopsisOptionsAndParagraphs) {
    struct Page {
        const char* name;
        std::vector<platform::HelpOption> options;
        const char* note;
        std::string expected;
    };
    const std::string destination = "print the card on DEST: a path (starting with /, ./, ../ or ~/) kept as a file or "
                                    "written as the port, or the name of a queue";
    // What every page opens with: the synopsis and the description, filled.
    const std::string opening = "Usage: tool [-P DEST]\n"
                                "       tool -h | -V\n"
                                "A tool that does one thing, described in words enough to fill more than one line\n"
                                "of the help.\n"
                                "\n";
    const Page pages[] = {
        {"AnOptionOfItsOwn",
         {{"-P, --printer DEST", destination}},
         "",
         opening +
         "  -P, --printer DEST  print the card on DEST: a path (starting with /, ./, ../\n"
         "                      or ~/) kept as a file or written as the port, or the name\n"
         "                      of a queue\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n"
         "See tool(1) for the whole story.\n"},
        {"OnlyTheStandardOptionsAndANote",
         {},
         "A note of its own, after the options.",
         opening +
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "A note of its own, after the options.\n"
         "\n"
         "See tool(1) for the whole story.\n"},
        {"AWordLongerThanALineStandsAlone",
         {{"-x", "see " + std::string(90, 'w') + " then"}},
         "",
         opening +
         "  -x             see\n"
         "                 " + std::string(90, 'w') + "\n"
         "                 then\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "See tool(1) for the whole story.\n"},
    };
    for (const Page& page : pages) {
        const std::string text = platform::helpText(
            {.program = "tool",
             .operands = "[-P DEST]",
             .description = "A tool that does one thing, described in words enough to fill more than one line of the help.",
             .options = page.options,
             .note = page.note,
             .manualTopics = "the whole story"});
        EXPECT_EQ(text, page.expected) << page.name;
    }
}

// Help and version end the program, with 0 only when what they wrote really went out.
TEST(ReadCommandLine, HelpAndVersionEndTheProgramAndAFullOutputFails) {
    char name[] = "tool";
    char help[] = "--help";
    char version[] = "-V";
    char printer[] = "-Plp";
    auto read = [&](char* word) {
        char* argv[] = {name, word, nullptr};
        constexpr platform::AcceptedOption own[] = {{'P', "printer", true, 0}};
        return platform::readCommandLine(2, argv, own, "tool", [] { return std::string("Usage: tool\n"); });
    };
    EXPECT_EXIT(read(help), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(read(version), ::testing::ExitedWithCode(0), "");
    // Grouped, help wins over version whatever the order.
    char both[] = "-Vh";
    EXPECT_EXIT(read(both), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/full", "w", stdout) == nullptr) std::_Exit(9);
            read(help);
        },
        ::testing::ExitedWithCode(1), "");
    std::vector<platform::FoundOption> own = read(printer);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].id, 0);
    EXPECT_STREQ(own[0].value, "lp");
}

} // namespace
