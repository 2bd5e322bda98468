// The key decoder on the byte strings real terminals send.
#include "platform/keydecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

struct Decoded {
    std::vector<int> keys;
    std::size_t used = 0;
};

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Each stream starts from a new state: UTF-8, no line end begun, no paste.
Decoded decode(std::string_view text, bool idle = false, platform::KeyDecoderState state = {}) {
    Decoded d;
    d.used = platform::decodeKeys(state, bytesOf(text), idle, d.keys);
    return d;
}

// Decodes a whole stream as a backend would: pending bytes carried over, the idle flush at the end.
std::vector<int> decodeAll(std::string_view text, platform::KeyDecoderState state = {}) {
    Decoded d;
    d.used = platform::decodeKeys(state, bytesOf(text), false, d.keys);
    platform::decodeKeys(state, bytesOf(text.substr(d.used)), true, d.keys);
    return d.keys;
}

// One read from the terminal, and whether the input then stays quiet for the sequence wait (40 ms):
// long enough for the idle call, unless the backend waits longer (an open paste's closing mark).
struct Read {
    std::string_view bytes;
    bool thenIdle = false;
};

// Reads as the backend makes them: what a read leaves unused waits for the next one. No idle call at
// the end unless the last read asks for it, so a key still held back is missing from the result.
std::vector<int> decodeReads(const std::vector<Read>& reads, std::size_t* pendingAtEnd = nullptr,
                             platform::KeyDecoderState* stateAtEnd = nullptr, platform::KeyDecoderState state = {}) {
    std::vector<int> keys;
    std::string pending;
    auto feed = [&](bool idle) {
        std::size_t used = platform::decodeKeys(state, bytesOf(pending), idle, keys);
        pending.erase(0, used);
    };
    for (const Read& read : reads) {
        pending += read.bytes;
        feed(false);
        if (read.thenIdle && platform::idleWaitMs(state, bytesOf(pending), 40) <= 40) feed(true);
    }
    if (pendingAtEnd != nullptr) *pendingAtEnd = pending.size();
    if (stateAtEnd != nullptr) *stateAtEnd = state;
    return keys;
}

struct Case {
    const char* family;
    std::string_view bytes;
    int key;
};

constexpr int x(int scanCode) { return keys::extended(scanCode); }

const Case sequenceCases[] = {
    // xterm, normal and application cursor mode, with modifiers as "1;m".
    {"xterm", "\x1b[A", keys::up},           {"xterm", "\x1b[B", keys::down},
    {"xterm", "\x1b[C", keys::right},        {"xterm", "\x1b[D", keys::left},
    {"xterm", "\x1bOA", keys::up},           {"xterm", "\x1bOD", keys::left},
    {"xterm", "\x1b[H", keys::home},         {"xterm", "\x1b[F", keys::end},
    {"xterm", "\x1bOH", keys::home},         {"xterm", "\x1bOF", keys::end},
    {"xterm", "\x1b[2~", keys::insert},      {"xterm", "\x1b[3~", keys::del},
    {"xterm", "\x1b[5~", keys::pageUp},      {"xterm", "\x1b[6~", keys::pageDown},
    {"xterm", "\x1b[1;5D", keys::ctrlLeft},  {"xterm", "\x1b[1;5C", keys::ctrlRight},
    {"xterm", "\x1b[1;5F", keys::ctrlEnd},   {"xterm", "\x1b[1;2D", keys::left},
    {"xterm", "\x1b[1;3D", x(155)},          {"xterm", "\x1b[1;7C", keys::ctrlRight},
    {"xterm", "\x1b[1;5A", x(141)},          {"xterm", "\x1b[1;5H", x(119)},
    {"xterm", "\x1b[3;5~", x(147)},          {"xterm", "\x1b[3;2~", keys::del},
    {"xterm", "\x1bOP", keys::f1},           {"xterm", "\x1bOS", x(62)},
    {"xterm", "\x1b[1;2P", x(84)},           {"xterm", "\x1b[15~", x(63)},
    {"xterm", "\x1b[17~", x(64)},            {"xterm", "\x1b[21~", x(68)},
    {"xterm", "\x1b[23~", keys::f11},        {"xterm", "\x1b[24~", keys::f12},
    {"xterm", "\x1b[24;5~", x(138)},         {"xterm", "\x1b[Z", x(15)},
    {"xterm", "\x1bOM", keys::enter},        {"xterm", "\x1bOq", '1'},
    // Older xterm and screen put the modifier alone.
    {"old xterm", "\x1bO5D", keys::ctrlLeft}, {"old xterm", "\x1b[5C", keys::ctrlRight},
    // VT220 editing keypad.
    {"vt220", "\x1b[1~", keys::home},        {"vt220", "\x1b[4~", keys::end},
    {"vt220", "\x1b[2~", keys::insert},      {"vt220", "\x1b[3~", keys::del},
    {"vt220", "\x1b[11~", keys::f1},         {"vt220", "\x1b[14~", x(62)},
    // rxvt: 7~ and 8~, '^' for Ctrl, '$' for Shift, lower-case letters for modified arrows.
    {"rxvt", "\x1b[7~", keys::home},         {"rxvt", "\x1b[8~", keys::end},
    {"rxvt", "\x1b[8^", keys::ctrlEnd},      {"rxvt", "\x1b[7^", x(119)},
    {"rxvt", "\x1b[3^", x(147)},             {"rxvt", "\x1b[7$", keys::home},
    {"rxvt", "\x1b[2$", keys::insert},       {"rxvt", "\x1b[11^", x(94)},
    {"rxvt", "\x1bOd", keys::ctrlLeft},      {"rxvt", "\x1bOc", keys::ctrlRight},
    {"rxvt", "\x1bOa", x(141)},              {"rxvt", "\x1b[d", keys::left},
    // The Linux console.
    {"linux", "\x1b[[A", keys::f1},          {"linux", "\x1b[[E", x(63)},
    {"linux", "\x1b[1~", keys::home},        {"linux", "\x1b[4~", keys::end},
    {"linux", "\x1b[A", keys::up},           {"linux", "\x1b[3~", keys::del},
    // tmux and screen, with and without xterm-keys.
    {"tmux", "\x1b[1~", keys::home},         {"tmux", "\x1b[4~", keys::end},
    {"tmux", "\x1bOA", keys::up},            {"tmux", "\x1b[1;5D", keys::ctrlLeft},
    {"screen", "\x1b[1~", keys::home},       {"screen", "\x1b[4~", keys::end},
    {"screen", "\x1bOD", keys::left},        {"screen", "\x1b[1;5F", keys::ctrlEnd},
};

TEST(KeyDecoder, EveryTerminalFamilysSequences) {
    for (const auto& c : sequenceCases) {
        Decoded d = decode(c.bytes);
        EXPECT_EQ(d.keys, std::vector<int>{c.key}) << c.family << " " << c.bytes.substr(1);
        EXPECT_EQ(d.used, c.bytes.size()) << c.family << " " << c.bytes.substr(1);
    }
}

TEST(KeyDecoder, SingleBytes) {
    struct Byte {
        std::string_view bytes;
        int key;
    };
    const Byte cases[] = {
        {"a", 'a'},        {"~", '~'},       {" ", ' '},     {"\r", keys::enter}, {"\n", keys::enter},
        {"\x7f", keys::backspace}, {"\b", keys::backspace}, {"\t", keys::tab}, {"\x03", keys::ctrlC},
        {std::string_view("\0", 1), 0}, {"\x01", 1},     {"\x1a", 26},   {"\x1c", 28},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), std::vector<int>{c.key}) << int(c.bytes[0]);
}

TEST(KeyDecoder, Utf8BecomesCodePage437OrTheLackingKey) {
    EXPECT_EQ(decodeAll("é"), std::vector<int>{0x82});
    EXPECT_EQ(decodeAll("ü½░"), (std::vector<int>{0x81, 0xAB, 0xB0}));
    EXPECT_EQ(decodeAll("a€b"), (std::vector<int>{'a', keys::lacking, 'b'}));  // no euro sign on the PC
    EXPECT_EQ(decodeAll("8×57"), (std::vector<int>{'8', keys::lacking, '5', '7'})); // nor a multiplication sign
    EXPECT_EQ(decodeAll("a😀b"), (std::vector<int>{'a', keys::lacking, 'b'})); // four bytes, none of the page
    EXPECT_EQ(decodeAll("a\xc3" "b"), (std::vector<int>{'a', 'b'})); // broken character
    EXPECT_EQ(decodeAll("\xc0\xaf" "x"), (std::vector<int>{'x'}));   // overlong form of '/'
    EXPECT_EQ(decodeAll("\xed\xa0\x80" "x"), (std::vector<int>{'x'})); // a surrogate
    EXPECT_EQ(decodeAll("\xff\xfe" "x"), (std::vector<int>{'x'}));
}

TEST(KeyDecoder, LeavesACutOffSequencePending) {
    const std::string_view cut[] = {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3",
                                    "\xe2\x94"};
    for (auto tail : cut) {
        std::string bytes = "ab" + std::string(tail);
        Decoded d = decode(bytes);
        EXPECT_EQ(d.keys, (std::vector<int>{'a', 'b'})) << tail.substr(1);
        EXPECT_EQ(d.used, 2u) << tail.substr(1);
    }
    // The rest arriving in a later read completes it.
    Decoded d = decode("\x1b[1;5" "D");
    EXPECT_EQ(d.keys, std::vector<int>{keys::ctrlLeft});
}

TEST(KeyDecoder, SilenceMakesALoneEscTheEscKeyAndDropsTheRest) {
    Decoded lone = decode("\x1b", true);
    EXPECT_EQ(lone.keys, std::vector<int>{keys::escape});
    EXPECT_EQ(lone.used, 1u);
    for (std::string_view cut : {"\x1b[1", "\x1b[1;5", "\x1bO5", "\xe2\x94"}) {
        Decoded d = decode(cut, true);
        EXPECT_TRUE(d.keys.empty()) << cut.substr(1);
        EXPECT_EQ(d.used, cut.size()) << cut.substr(1);
    }
    // Esc with only "[" after it: the two keys, typed one after the other.
    EXPECT_EQ(decodeAll("\x1b["), (std::vector<int>{keys::escape, '['}));
}

// tmux and screen pass a quick Esc and the key after it in one read: Esc, then that key, unless it is
// a letter (below).
TEST(KeyDecoder, EscFollowedByAnotherKeyInTheSameReadIsEscThenThatKey) {
    const struct {
        std::string_view bytes;
        std::vector<int> keys;
    } cases[] = {
        {"\x1b" "5", {keys::escape, '5'}},
        {"\x1b ", {keys::escape, ' '}},
        {"\x1b-", {keys::escape, '-'}},
        {"\x1b\x7f", {keys::escape, keys::backspace}},
        {"\x1b\xc3\xa9", {keys::escape, 0x82}},
        {"\x1b\xe2\x94\x80", {keys::escape, 0xC4}},
        {"\x1b" "1bc\r", {keys::escape, '1', 'b', 'c', keys::enter}},
        {"\x1b" "5\x1b[A", {keys::escape, '5', keys::up}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.bytes.substr(1);
}

// Esc and a letter in one read is Alt+letter, the PC's extended key of the letter's scan code: never
// the letter, never the Esc key. A lone Esc stays the Esc key.
TEST(KeyDecoder, EscAndALetterTogetherIsAltLetter) {
    const struct {
        std::string_view bytes;
        std::vector<int> keys;
    } cases[] = {
        {"\x1bt", {x(20)}},
        {"\x1bT", {x(20)}},
        {"\x1b" "a", {x(30)}},
        {"\x1b" "A", {x(30)}},
        {"\x1b" "c", {x(46)}},
        {"\x1bq", {x(16)}},
        {"\x1bp", {x(25)}},
        {"\x1bz", {x(44)}},
        {"\x1bm", {x(50)}},
        {"\x1bO", {x(24)}}, // Alt+O, once nothing more came to make it the start of a sequence
        {"\x1b" "abc\r", {x(30), 'b', 'c', keys::enter}},
        {"\x1bx\x1b[A", {x(45), keys::up}},
        {"\x1b\x1bt", {keys::escape, x(20)}},
        {"t\x1b", {'t', keys::escape}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.bytes.substr(1);
    // The PC's keyboard rows: Q to P are 16 to 25, A to L 30 to 38, Z to M 44 to 50.
    const std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int firstCode[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row)
        for (std::size_t at = 0; at < rows[row].size(); ++at)
            EXPECT_EQ(keys::altLetter(rows[row][at]), x(firstCode[row] + static_cast<int>(at))) << rows[row][at];
    // Split by the read, the two still make Alt+letter; a pause between them makes two keys.
    EXPECT_EQ(decodeReads({{"\x1b"}, {"t", true}}), std::vector<int>{x(20)});
    EXPECT_EQ(decodeReads({{"\x1b", true}, {"t", true}}), (std::vector<int>{keys::escape, 't'}));
}

TEST(KeyDecoder, EscFollowedByAControlByteIsTheEscKey) {
    EXPECT_EQ(decodeAll("\x1b\x1b"), (std::vector<int>{keys::escape, keys::escape}));
    EXPECT_EQ(decodeAll("\x1b\r"), (std::vector<int>{keys::escape, keys::enter}));
    EXPECT_EQ(decodeAll("\x1b\x1b[A"), (std::vector<int>{keys::escape, keys::up}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholeNeverTyped) {
    const std::string_view unknown[] = {
        "\x1b[200~",      // bracketed paste start
        "\x1b[?1;2c",     // a device attributes reply
        "\x1b[<0;10;5M",  // a mouse report
        "\x1b[99~",       // no such key
        "\x1b[E",         // keypad 5
        "\x1b[1;2;3A",    // too many parameters
        "\x1b[1 q",       // an intermediate byte
        "\x1b[I",         // focus in
        "\x1b[9000000000000;5A", // a parameter far too large for any key
    };
    for (auto seq : unknown) {
        std::string bytes = "a" + std::string(seq) + "b";
        EXPECT_EQ(decodeAll(bytes), (std::vector<int>{'a', 'b'})) << seq.substr(1);
    }
}

TEST(KeyDecoder, ASequenceCutByAControlByteKeepsTheByte) {
    EXPECT_EQ(decodeAll("\x1b[1\r"), std::vector<int>{keys::enter});
    EXPECT_EQ(decodeAll("\x1b[\x1b[A"), std::vector<int>{keys::up});
}

TEST(KeyDecoder, GarbageNeverGrowsPendingPastTheBound) {
    std::string bytes = "\x1b[";
    std::vector<int> keys;
    std::size_t pendingMax = 0;
    platform::KeyDecoderState state;
    for (int i = 0; i < 100; ++i) {
        bytes += '1';
        std::size_t used = platform::decodeKeys(state, bytesOf(bytes), false, keys);
        bytes.erase(0, used);
        pendingMax = std::max(pendingMax, bytes.size());
    }
    EXPECT_LE(pendingMax, platform::maxPendingKeyBytes);
    // The digits after the dropped garbage are typed digits again.
    EXPECT_LT(keys.size(), 100u - platform::maxPendingKeyBytes + 4);
    for (int key : keys) EXPECT_EQ(key, '1');
}

struct ReadsCase {
    const char* name;
    std::vector<Read> reads;
    std::vector<int> keys;
};

void PrintTo(const ReadsCase& c, std::ostream* out) { *out << c.name; }

class KeyReads : public ::testing::TestWithParam<ReadsCase> {};

TEST_P(KeyReads, GiveTheseKeys) {
    const ReadsCase& c = GetParam();
    EXPECT_EQ(decodeReads(c.reads), c.keys);
}

std::string caseName(const ::testing::TestParamInfo<ReadsCase>& param) { return param.param.name; }

constexpr int enter = keys::enter;
constexpr int lacking = keys::lacking;

// Line ends as typed and as pasted: CR LF is one Enter however the reads cut it, as long as no pause
// comes between the two.
const ReadsCase lineEndCases[] = {
    {"crLfInOneRead", {{"a\r\nb", true}}, {'a', enter, 'b'}},
    {"crLfSplitAcrossReads", {{"a\r"}, {"\nb", true}}, {'a', enter, 'b'}},
    {"pastedLineSet", {{"30-06\r\n150\r\n", true}}, {'3', '0', '-', '0', '6', enter, '1', '5', '0', enter}},
    {"pasteCutAfterEveryCr", {{"1\r"}, {"\n2\r"}, {"\n", true}}, {'1', enter, '2', enter}},
    {"loneCr", {{"\r", true}}, {enter}},
    {"loneLf", {{"\n", true}}, {enter}},
    {"twoCrs", {{"\r\r", true}}, {enter, enter}},
    {"lfThenCr", {{"\n\r", true}}, {enter, enter}},
    {"twoLfs", {{"\n\n", true}}, {enter, enter}},
    {"crLfThenLf", {{"\r\n\n", true}}, {enter, enter}},
    {"lfAfterAPauseIsItsOwnEnter", {{"\r", true}, {"\n", true}}, {enter, enter}},
    {"keypadEnterThenLf", {{"\x1bOM\n", true}}, {enter, enter}},
    {"crThenAKeyThenLf", {{"\rx\n", true}}, {enter, 'x', enter}},
};
INSTANTIATE_TEST_SUITE_P(LineEnds, KeyReads, ::testing::ValuesIn(lineEndCases),
                         caseName);

// A letter and a combining mark make the page's one character, also when the mark comes in the next
// read; a mark that makes nothing with what stands before it is a character the page lacks.
const ReadsCase compositionCases[] = {
    {"eAcute", {{"e\xcc\x81", true}}, {130}},
    {"eThenAcuteInTheNextRead", {{"e"}, {"\xcc\x81", true}}, {130}},
    {"acuteCutInHalfByTheRead", {{"e\xcc"}, {"\x81", true}}, {130}},
    {"capitalEAcute", {{"E\xcc\x81", true}}, {144}},
    {"aGrave", {{"a\xcc\x80", true}}, {133}},
    {"oCircumflex", {{"o\xcc\x82", true}}, {147}},
    {"nTilde", {{"n\xcc\x83", true}}, {164}},
    {"capitalUDiaeresis", {{"U\xcc\x88", true}}, {154}},
    {"capitalARing", {{"A\xcc\x8a", true}}, {143}},
    {"cCedilla", {{"c\xcc\xa7", true}}, {135}},
    {"precomposedStaysOne", {{"\xc3\xa9", true}}, {130}},
    {"inAWord", {{"Mu\xcc\x88ller", true}}, {'M', 129, 'l', 'l', 'e', 'r'}},
    {"letterAloneAfterAPause", {{"e", true}}, {'e'}},
    {"markAfterAPauseComposesNothing", {{"e", true}, {"\xcc\x81", true}}, {'e', lacking}},
    {"markWithNoLetter", {{"\xcc\x81", true}}, {lacking}},
    {"markAfterALetterItDoesNotFit", {{"x\xcc\x81", true}}, {'x', lacking}},
    {"markWhoseResultThePageLacks", {{"e\xcc\x84", true}}, {'e', lacking}},
    {"secondMarkOnAComposedLetter", {{"e\xcc\x81\xcc\x81", true}}, {130, lacking}},
    {"onlyTheLastLetterTakesTheMark", {{"ee\xcc\x81", true}}, {'e', 130}},
    {"letterThenEnter", {{"e\r", true}}, {'e', enter}},
    {"letterThenArrow", {{"e\x1b[D", true}}, {'e', keys::left}},
};
INSTANTIATE_TEST_SUITE_P(Compositions, KeyReads, ::testing::ValuesIn(compositionCases),
                         caseName);

// Text pasted between the terminal's marks: every line end one Enter, whichever of CR LF, CR CR (tmux's
// paste-buffer -p turns each LF into CR), a lone CR or a lone LF it is, however reads and pauses cut
// it; every other control character is refused (the lacking key, which entries answer with the bell).
const ReadsCase pasteCases[] = {
    {"crLf", {{"\x1b[200~a\r\nb\r\n\x1b[201~", true}}, {'a', enter, 'b', enter}},
    {"crCrAsTmuxPastesCrLf", {{"\x1b[200~30-06\r\r150\r\r\x1b[201~", true}}, {'3', '0', '-', '0', '6', enter, '1', '5', '0', enter}},
    {"loneCr", {{"\x1b[200~a\rb\x1b[201~", true}}, {'a', enter, 'b'}},
    {"loneLf", {{"\x1b[200~a\nb\x1b[201~", true}}, {'a', enter, 'b'}},
    {"twoLfs", {{"\x1b[200~a\n\nb\x1b[201~", true}}, {'a', enter, enter, 'b'}},
    {"lfThenCr", {{"\x1b[200~a\n\rb\x1b[201~", true}}, {'a', enter, enter, 'b'}},
    {"threeCrsArePairAndLone", {{"\x1b[200~a\r\r\rb\x1b[201~", true}}, {'a', enter, enter, 'b'}},
    {"emptyLineThroughTmux", {{"\x1b[200~a\r\r\r\rb\x1b[201~", true}}, {'a', enter, enter, 'b'}},
    {"crLfLf", {{"\x1b[200~a\r\n\nb\x1b[201~", true}}, {'a', enter, enter, 'b'}},
    {"crCrSplitByTheRead", {{"\x1b[200~a\r"}, {"\rb\x1b[201~", true}}, {'a', enter, 'b'}},
    {"crCrSplitByAPause", {{"\x1b[200~a\r", true}, {"\rb\x1b[201~", true}}, {'a', enter, 'b'}},
    {"crLfSplitByAPause", {{"\x1b[200~a\r", true}, {"\nb\x1b[201~", true}}, {'a', enter, 'b'}},
    {"marksCutByReads", {{"\x1b[20"}, {"0~a\r\r\x1b[2"}, {"01~", true}}, {'a', enter}},
    {"controlsRefused", {{"\x1b[200~a\tb\x03" "c\x7f\x08\x1a" "d\x1b" "e\x1b[201~", true}},
     {'a', lacking, 'b', lacking, 'c', lacking, lacking, lacking, 'd', lacking, 'e'}},
    {"sequenceInsideIsText", {{"\x1b[200~\x1b[A\x1b[201~", true}}, {lacking, '[', 'A'}},
    {"charactersAsTyped", {{"\x1b[200~\xc3\xa9\xe2\x82\xac" "e\xcc\x81\x1b[201~", true}}, {0x82, lacking, 130}},
    {"afterTheCloseTodaysRules", {{"\x1b[200~a\x1b[201~\r\r\x03\x1bt", true}}, {'a', enter, enter, keys::ctrlC, x(20)}},
    {"twoPastes", {{"\x1b[200~1\r\x1b[201~x\x1b[200~\r2\x1b[201~", true}}, {'1', enter, 'x', enter, '2'}},
};
INSTANTIATE_TEST_SUITE_P(Pastes, KeyReads, ::testing::ValuesIn(pasteCases), caseName);

// The state says what the next call must know, and nothing more is kept anywhere: a paste stays
// open across an idle input, and the same state and bytes give the same keys.
TEST(KeyDecoder, ThePasteIsTheCallersStateAndOutlastsAPause) {
    platform::KeyDecoderState state;
    std::vector<int> keys;
    EXPECT_EQ(platform::decodeKeys(state, bytesOf("\x1b[200~1\r"), true, keys), 8u);
    EXPECT_TRUE(state.inPaste);
    EXPECT_TRUE(state.afterCarriageReturn);
    EXPECT_EQ(platform::idleWaitMs(state, {}, 40), 1000); // the closing mark's wait
    platform::KeyDecoderState copy = state;
    std::vector<int> again;
    platform::decodeKeys(state, bytesOf("\r\t"), true, keys);
    platform::decodeKeys(copy, bytesOf("\r\t"), true, again);
    EXPECT_EQ(keys, (std::vector<int>{'1', enter, lacking}));
    EXPECT_EQ(again, std::vector<int>{lacking});
    EXPECT_TRUE(state.inPaste);
    // A closing mark still cut off waits for the rest; idle, its Esc is refused and the rest typed.
    Decoded cut = decode("\x1b[20", false, state);
    EXPECT_EQ(cut.used, 0u);
    EXPECT_EQ(decode("\x1b[20", true, state).keys, (std::vector<int>{lacking, '[', '2', '0'}));
    EXPECT_TRUE(state.inPaste);
}

// A paste whose closing mark never comes ends after the backend's wait for it, an idle call with
// nothing pending: from then on Ctrl+C and two CRs are keys again.
TEST(KeyDecoder, APasteWithoutItsClosingMarkEndsAfterItsWait) {
    platform::KeyDecoderState state;
    std::vector<int> keys;
    platform::decodeKeys(state, bytesOf("\x1b[200~1\r"), false, keys);
    ASSERT_TRUE(state.inPaste);
    platform::decodeKeys(state, {}, true, keys);
    EXPECT_FALSE(state.inPaste);
    EXPECT_EQ(platform::idleWaitMs(state, {}, 40), -1);
    platform::decodeKeys(state, bytesOf("\x03\r\r"), true, keys);
    EXPECT_EQ(keys, (std::vector<int>{'1', enter, keys::ctrlC, enter, enter}));
}

// A lone CR gives its Enter in the read that brings it, never held back for the LF that may follow.
TEST(KeyDecoder, ALoneCrIsEnterAtOnceAndWaitsOnlyUntilTheInputIsQuiet) {
    std::size_t pending = 99;
    platform::KeyDecoderState state;
    EXPECT_EQ(decodeReads({{"ab\r"}}, &pending, &state), (std::vector<int>{'a', 'b', enter}));
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(platform::idleWaitMs(state, {}, 40), 40);
    std::vector<int> none;
    platform::decodeKeys(state, {}, true, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(platform::idleWaitMs(state, {}, 40), -1);
    EXPECT_EQ(decodeReads({{"\r\n"}}, nullptr, &state), std::vector<int>{enter});
    EXPECT_EQ(platform::idleWaitMs(state, {}, 40), -1);
}

// The backend's wait for more input: none with nothing pending, the sequence wait for what a
// sequence or a character left cut off, and much less for a letter that only waits for its mark.
TEST(KeyDecoder, AHeldLetterWaitsLessThanACutOffSequence) {
    const struct {
        std::string_view pending;
        int waitMs;
    } cases[] = {
        {"", -1},          {"e", 10},       {"E", 10},     {"e\xcc", 10}, {"\x1b", 40},
        {"\x1b[1;5", 40}, {"\xc3", 40},    {"\xe2\x94", 40}, {"ex", 40},
    };
    const platform::KeyDecoderState state;
    for (const auto& c : cases)
        EXPECT_EQ(platform::idleWaitMs(state, bytesOf(c.pending), 40), c.waitMs) << testing::PrintToString(std::string(c.pending));
    EXPECT_EQ(platform::idleWaitMs(state, bytesOf("e"), 5), 5);
}

// A letter a mark can change waits only for the next byte or for quiet; every other key goes at once.
TEST(KeyDecoder, OnlyALastLetterThatTakesAMarkIsHeldBack) {
    std::size_t pending = 0;
    EXPECT_TRUE(decodeReads({{"e"}}, &pending).empty());
    EXPECT_EQ(pending, 1u);
    EXPECT_EQ(decodeReads({{"x"}}, &pending), std::vector<int>{'x'});
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(decodeReads({{"ex"}}, &pending), (std::vector<int>{'e', 'x'}));
    EXPECT_EQ(pending, 0u);
}

TEST(KeyDecoder, NarrowInputComposesNothingAndHoldsNothingBack) {
    int codes[128];
    for (int k = 0; k < 128; ++k) codes[k] = platform::cp437FromUnicode(static_cast<char32_t>(0x80 + k));
    const platform::KeyDecoderState narrow = platform::narrowKeyInput(codes);
    std::size_t pending = 1;
    std::vector<int> keys = decodeReads({{"e"}}, &pending, nullptr, narrow);
    EXPECT_EQ(keys, std::vector<int>{'e'});
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(platform::idleWaitMs(narrow, bytesOf("e"), 40), 40);
    // Narrow bytes are characters inside a paste too.
    EXPECT_EQ(decodeAll("\x1b[200~\xe9\r\r\x1b[201~", narrow), (std::vector<int>{0x82, enter}));
}

TEST(KeyDecoder, AMixedStreamInOrder) {
    EXPECT_EQ(decodeAll("1,4\x1b[D\x7f" "5\x1b[1;5C\x1bOd\x1b[8^\r"),
              (std::vector<int>{'1', ',', '4', keys::left, keys::backspace, '5', keys::ctrlRight, keys::ctrlLeft,
                                keys::ctrlEnd, keys::enter}));
}

} // namespace
