#include "platform/keydecoder.h"

#include <algorithm>
#include <iterator>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

namespace {

constexpr std::uint8_t esc = 0x1B;

// The terminal's marks around a paste: ESC [ 200 ~ opens it, and inside it only the closing mark is
// a sequence.
constexpr int pasteOpens = 200;
constexpr std::uint8_t pasteCloses[] = {esc, '[', '2', '0', '1', '~'};

// How long a letter waits for a combining mark: short enough not to be seen in its echo.
constexpr int letterWaitMs = 10;

// How long an open paste waits for its closing mark once nothing more comes. A terminal sends the
// whole paste at once, so a second of quiet means the mark was lost (or the opening one typed by
// hand), and the keyboard must not stay a paste, where Ctrl+C is only text.
constexpr int pasteCloseWaitMs = 1000;

// The extended keys terminals send sequences for, with the PC's code for each modifier:
// plain, with Shift, with Ctrl, with Alt (Meta counts as Alt; Ctrl wins over the others).
enum Base { up, down, left, right, home, end, pageUp, pageDown, insert, del, f1, f2, f3, f4, f5, f6, f7, f8,
            f9, f10, f11, f12, backTab, baseCount };

struct Codes {
    int plain, shift, ctrl, alt;
};
constexpr int x(int scanCode) { return keys::extended(scanCode); }
constexpr Codes codesOf[baseCount] = {
    {keys::up, keys::up, x(141), x(152)},
    {keys::down, keys::down, x(145), x(160)},
    {keys::left, keys::left, keys::ctrlLeft, x(155)},
    {keys::right, keys::right, keys::ctrlRight, x(157)},
    {keys::home, keys::home, x(119), x(151)},
    {keys::end, keys::end, keys::ctrlEnd, x(159)},
    {keys::pageUp, keys::pageUp, x(132), x(153)},
    {keys::pageDown, keys::pageDown, x(118), x(161)},
    {keys::insert, keys::insert, x(146), x(162)},
    {keys::del, keys::del, x(147), x(163)},
    {x(59), x(84), x(94), x(104)},   {x(60), x(85), x(95), x(105)},   {x(61), x(86), x(96), x(106)},
    {x(62), x(87), x(97), x(107)},   {x(63), x(88), x(98), x(108)},   {x(64), x(89), x(99), x(109)},
    {x(65), x(90), x(100), x(110)},  {x(66), x(91), x(101), x(111)},  {x(67), x(92), x(102), x(112)},
    {x(68), x(93), x(103), x(113)},  {keys::f11, x(135), x(137), x(139)}, {keys::f12, x(136), x(138), x(140)},
    {x(15), x(15), x(15), x(15)},
};

enum class Intro { csi, ss3, linuxF };

// Sequences ending in a letter (or, for the keypad in application mode, standing for a character):
// ESC [ final, ESC O final, ESC [ [ final, each with optional modifier parameters.
struct LetterForm {
    Intro intro;
    char final;
    int base;      // a Base, or -1 when the sequence stands for a character
    int character; // the character code when base is -1
    int modifier;  // a modifier the form itself implies (rxvt), 1 for none
};
constexpr LetterForm letterForms[] = {
    // xterm, VT220, the Linux console, tmux and screen, normal and application cursor mode.
    {Intro::csi, 'A', up, 0, 1},     {Intro::csi, 'B', down, 0, 1},   {Intro::csi, 'C', right, 0, 1},
    {Intro::csi, 'D', left, 0, 1},   {Intro::csi, 'H', home, 0, 1},   {Intro::csi, 'F', end, 0, 1},
    {Intro::csi, 'P', f1, 0, 1},     {Intro::csi, 'Q', f2, 0, 1},     {Intro::csi, 'R', f3, 0, 1},
    {Intro::csi, 'S', f4, 0, 1},     {Intro::csi, 'Z', backTab, 0, 1},
    {Intro::ss3, 'A', up, 0, 1},     {Intro::ss3, 'B', down, 0, 1},   {Intro::ss3, 'C', right, 0, 1},
    {Intro::ss3, 'D', left, 0, 1},   {Intro::ss3, 'H', home, 0, 1},   {Intro::ss3, 'F', end, 0, 1},
    {Intro::ss3, 'P', f1, 0, 1},     {Intro::ss3, 'Q', f2, 0, 1},     {Intro::ss3, 'R', f3, 0, 1},
    {Intro::ss3, 'S', f4, 0, 1},
    // rxvt: Shift+arrows as ESC [ a-d, Ctrl+arrows as ESC O a-d.
    {Intro::csi, 'a', up, 0, 2},     {Intro::csi, 'b', down, 0, 2},   {Intro::csi, 'c', right, 0, 2},
    {Intro::csi, 'd', left, 0, 2},   {Intro::ss3, 'a', up, 0, 5},     {Intro::ss3, 'b', down, 0, 5},
    {Intro::ss3, 'c', right, 0, 5},  {Intro::ss3, 'd', left, 0, 5},
    // The Linux console's F1 to F5.
    {Intro::linuxF, 'A', f1, 0, 1},  {Intro::linuxF, 'B', f2, 0, 1},  {Intro::linuxF, 'C', f3, 0, 1},
    {Intro::linuxF, 'D', f4, 0, 1},  {Intro::linuxF, 'E', f5, 0, 1},
    // The numeric keypad in application mode.
    {Intro::ss3, 'M', -1, 13, 1},    {Intro::ss3, 'X', -1, '=', 1},   {Intro::ss3, 'j', -1, '*', 1},
    {Intro::ss3, 'k', -1, '+', 1},   {Intro::ss3, 'l', -1, ',', 1},   {Intro::ss3, 'm', -1, '-', 1},
    {Intro::ss3, 'n', -1, '.', 1},   {Intro::ss3, 'o', -1, '/', 1},   {Intro::ss3, 'p', -1, '0', 1},
    {Intro::ss3, 'q', -1, '1', 1},   {Intro::ss3, 'r', -1, '2', 1},   {Intro::ss3, 's', -1, '3', 1},
    {Intro::ss3, 't', -1, '4', 1},   {Intro::ss3, 'u', -1, '5', 1},   {Intro::ss3, 'v', -1, '6', 1},
    {Intro::ss3, 'w', -1, '7', 1},   {Intro::ss3, 'x', -1, '8', 1},   {Intro::ss3, 'y', -1, '9', 1},
};

// ESC [ number ~ (VT220 and xterm; the modifier as a second parameter), and rxvt's ESC [ number ^
// (Ctrl), $ (Shift) and @ (Ctrl+Shift).
struct NumberForm {
    int number;
    int base;
};
constexpr NumberForm numberForms[] = {
    {1, home},  {2, insert}, {3, del},  {4, end},  {5, pageUp}, {6, pageDown}, {7, home}, {8, end},
    {11, f1},   {12, f2},    {13, f3},  {14, f4},  {15, f5},    {17, f6},      {18, f7},  {19, f8},
    {20, f9},   {21, f10},   {23, f11}, {24, f12},
};
struct NumberFinal {
    char final;
    int modifier;
};
constexpr NumberFinal numberFinals[] = {{'~', 1}, {'^', 5}, {'$', 2}, {'@', 6}};

// A modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8) picks one of a key's codes.
int codeWithModifier(int base, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    const Codes& codes = codesOf[base];
    if (bits & 4) return codes.ctrl;
    if (bits & (2 | 8)) return codes.alt;
    if (bits & 1) return codes.shift;
    return codes.plain;
}

struct Parameters {
    int values[2] = {-1, -1}; // -1: absent
    int count = 0;
    bool valid = true;        // false: private markers, too many or too large parameters
};

Parameters parametersOf(std::span<const std::uint8_t> text) {
    Parameters p;
    if (text.empty()) return p;
    p.count = 1;
    for (std::uint8_t byte : text) {
        if (byte == ';') {
            if (p.count == 2) {
                p.valid = false;
                return p;
            }
            ++p.count;
        } else if (byte >= '0' && byte <= '9') {
            int& value = p.values[p.count - 1];
            // Past 9999 the value no longer grows, so a long run of digits cannot overflow it.
            if (value <= 9999) value = (value < 0 ? 0 : value) * 10 + (byte - '0');
            if (value > 9999) p.valid = false;
        } else {
            p.valid = false; // '?', '<', '=', '>' and ':' belong to replies and mouse reports, not keys
        }
    }
    return p;
}

// The key for a complete sequence, or -1 when it means none.
int keyOfLetter(Intro intro, const Parameters& p, std::uint8_t final) {
    if (!p.valid) return -1;
    // Modifiers come as "1;m", as a lone "m" (older xterm and screen) or not at all.
    int modifier = 1;
    if (p.count == 2) {
        if (p.values[0] > 1) return -1;
        modifier = p.values[1];
    } else if (p.count == 1) {
        modifier = p.values[0];
    }
    for (const auto& form : letterForms) {
        if (form.intro != intro || form.final != static_cast<char>(final)) continue;
        if (form.base < 0) return p.count == 0 ? form.character : -1;
        return codeWithModifier(form.base, form.modifier > 1 ? form.modifier : modifier);
    }
    return -1;
}

int keyOfNumber(const Parameters& p, std::uint8_t final) {
    if (!p.valid || p.count == 0) return -1;
    for (const auto& form : numberForms) {
        if (form.number != p.values[0]) continue;
        for (const auto& f : numberFinals) {
            if (f.final != static_cast<char>(final)) continue;
            int modifier = f.modifier > 1 ? f.modifier : (p.count == 2 ? p.values[1] : 1);
            return codeWithModifier(form.base, modifier);
        }
    }
    return -1;
}

bool isNumberFinal(std::uint8_t byte) {
    for (const auto& f : numberFinals)
        if (f.final == static_cast<char>(byte)) return true;
    return false;
}

// What one step of decoding found at a position. A paste mark is no key; it changes the state.
struct Step {
    enum Kind { key, dropped, incomplete, pasteStarts, pasteEnds } kind;
    std::size_t length; // bytes used (for incomplete: 0)
    int code;           // the key, for kind key
};

Step incomplete() { return {Step::incomplete, 0, 0}; }
Step dropped(std::size_t length) { return {Step::dropped, length, 0}; }
Step keyStep(std::size_t length, int code) {
    return code < 0 ? dropped(length) : Step{Step::key, length, code};
}

// The length of the UTF-8 character a lead byte starts, 0 for a byte that starts none.
std::size_t utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// One UTF-8 character: a step of kind key carries its code point, not yet a key.
Step utf8CodePoint(std::span<const std::uint8_t> bytes) {
    std::size_t length = utf8Length(bytes[0]);
    if (length == 0) return dropped(1);
    char32_t c = bytes[0] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) return incomplete();
        if ((bytes[k] & 0xC0) != 0x80) return dropped(k);
        c = (c << 6) | (bytes[k] & 0x3F);
    }
    constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return dropped(length);
    return {Step::key, length, static_cast<int>(c)};
}

// A character the page has no code for is still a key typed: the lacking key, which entries refuse
// with the bell.
Step characterStep(std::size_t length, int code) { return {Step::key, length, code < 0 ? keys::lacking : code}; }

Step utf8Step(std::span<const std::uint8_t> bytes) {
    Step step = utf8CodePoint(bytes);
    if (step.kind != Step::key) return step;
    return characterStep(step.length, cp437FromUnicode(static_cast<char32_t>(step.code)));
}

// A letter that a combining mark typed after it can change waits for the next character, which may
// come in a later read; once the input has been idle it goes alone. A mark that makes nothing of the
// page with it is left for the next step, where it is a character of its own.
Step letterStep(std::span<const std::uint8_t> bytes, bool inputIsIdle) {
    const int letter = bytes[0];
    if (bytes.size() == 1) return inputIsIdle ? keyStep(1, letter) : incomplete();
    if (bytes[1] < 0x80) return keyStep(1, letter);
    Step mark = utf8CodePoint(bytes.subspan(1));
    if (mark.kind == Step::incomplete) return inputIsIdle ? keyStep(1, letter) : incomplete();
    if (mark.kind == Step::key) {
        int composed = cp437Composed(static_cast<char32_t>(letter), static_cast<char32_t>(mark.code));
        if (composed >= 0) return keyStep(1 + mark.length, composed);
    }
    return keyStep(1, letter);
}

// ESC [ or ESC O followed by parameters (0x30-0x3F), intermediates (0x20-0x2F) and a final byte.
Step controlSequenceStep(std::span<const std::uint8_t> bytes, Intro intro) {
    std::size_t at = 2;
    if (intro == Intro::csi && bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < 4) return incomplete();
        std::uint8_t final = bytes[3];
        if (final < 0x40 || final > 0x7E) return dropped(3);
        return keyStep(4, keyOfLetter(Intro::linuxF, {}, final));
    }
    std::size_t paramsEnd = at;
    while (paramsEnd < bytes.size() && bytes[paramsEnd] >= 0x30 && bytes[paramsEnd] <= 0x3F) ++paramsEnd;
    std::size_t end = paramsEnd;
    // rxvt ends Shift+key with '$', which is an intermediate byte anywhere else.
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F && bytes[end] != '$') ++end;
    if (end >= bytes.size()) return bytes.size() >= maxPendingKeyBytes ? dropped(bytes.size()) : incomplete();
    std::uint8_t final = bytes[end];
    if (final != '$' && (final < 0x40 || final > 0x7E)) return dropped(end); // cut short by a control byte
    std::size_t length = end + 1;
    if (end != paramsEnd) return dropped(length);
    Parameters p = parametersOf(bytes.subspan(2, paramsEnd - 2));
    if (intro == Intro::csi && final == '~' && p.valid && p.count == 1 && p.values[0] == pasteOpens)
        return {Step::pasteStarts, length, 0};
    if (intro == Intro::csi && isNumberFinal(final)) return keyStep(length, keyOfNumber(p, final));
    return keyStep(length, keyOfLetter(intro, p, final));
}

Step escapeStep(std::span<const std::uint8_t> bytes, bool inputIsIdle) {
    if (bytes.size() == 1) return inputIsIdle ? keyStep(1, keys::escape) : incomplete();
    std::uint8_t next = bytes[1];
    if (next == '[') return controlSequenceStep(bytes, Intro::csi);
    // ESC O alone is Alt+O, once nothing more has come to make it a sequence's start.
    if (next == 'O' && (bytes.size() > 2 || !inputIsIdle)) return controlSequenceStep(bytes, Intro::ss3);
    // Alt+letter: the terminal sends Esc and the letter together, and the PC has a key code of its own
    // for it, so that it never counts as the letter (a tie settled by Alt+T).
    if (keys::isLetter(next)) return keyStep(2, keys::altLetter(next));
    // Anything else after an Esc in the same read is the Esc key, then a key of its own: a multiplexer
    // (tmux, screen) passes a quick Esc and the next key together.
    return keyStep(1, keys::escape);
}

// Inside a paste an Esc is the closing mark or a control character of the pasted text.
Step pasteEscapeStep(std::span<const std::uint8_t> bytes, bool inputIsIdle) {
    const std::size_t compared = std::min(bytes.size(), std::size(pasteCloses));
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(compared), pasteCloses))
        return keyStep(1, keys::lacking);
    if (compared == std::size(pasteCloses)) return {Step::pasteEnds, compared, 0};
    return inputIsIdle ? keyStep(1, keys::lacking) : incomplete();
}

bool isControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// A line end's second byte: an LF after the CR, and inside a paste a CR after the CR too (a
// multiplexer's paste turns the LF of CR LF into CR).
bool endsLineBegun(const KeyDecoderState& state, std::uint8_t byte) {
    return state.afterCarriageReturn && (byte == '\n' || (state.inPaste && byte == '\r'));
}

Step stepAt(const KeyDecoderState& state, std::span<const std::uint8_t> bytes, bool inputIsIdle) {
    std::uint8_t byte = bytes[0];
    if (endsLineBegun(state, byte)) return dropped(1);
    if (byte == '\r' || byte == '\n') return keyStep(1, keys::enter);
    if (state.inPaste) {
        if (byte == esc) return pasteEscapeStep(bytes, inputIsIdle);
        if (isControl(byte)) return keyStep(1, keys::lacking);
    }
    if (byte == esc) {
        Step step = escapeStep(bytes, inputIsIdle);
        // Esc and "[" alone, and nothing more for a while: the two keys, not a sequence's start.
        if (step.kind == Step::incomplete && inputIsIdle)
            return bytes.size() == 2 ? keyStep(1, keys::escape) : dropped(bytes.size());
        return step;
    }
    if (byte == 0x7F) return keyStep(1, keys::backspace);
    // Narrow sets bring their accented letters whole; only UTF-8 has marks that follow a letter.
    if (byte < 0x80) return !state.narrowInput && takesMark(byte) ? letterStep(bytes, inputIsIdle) : keyStep(1, byte);
    if (state.narrowInput) return characterStep(1, state.narrowCodes[byte - 0x80]);
    Step step = utf8Step(bytes);
    if (step.kind == Step::incomplete && inputIsIdle) return dropped(bytes.size());
    return step;
}

} // namespace

KeyDecoderState narrowKeyInput(const int (&codes)[128]) {
    KeyDecoderState state;
    state.narrowInput = true;
    std::copy(std::begin(codes), std::end(codes), state.narrowCodes.begin());
    return state;
}

std::size_t decodeKeys(KeyDecoderState& state, std::span<const std::uint8_t> bytes, bool inputIsIdle,
                       std::vector<int>& keys) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        Step step = stepAt(state, bytes.subspan(at), inputIsIdle);
        if (step.kind == Step::incomplete) break;
        if (step.kind == Step::key) keys.push_back(step.code);
        if (step.kind == Step::pasteStarts) state.inPaste = true;
        if (step.kind == Step::pasteEnds) state.inPaste = false;
        state.afterCarriageReturn = step.kind == Step::key && bytes[at] == '\r';
        at += step.length;
    }
    // Quiet with nothing left at all: inside a paste, after its own longer wait, the closing mark
    // that never came.
    if (inputIsIdle && bytes.empty()) state.inPaste = false;
    // An LF after a pause is a line end of its own; a paste's text is one, whatever pauses cut it.
    if (inputIsIdle && !state.inPaste) state.afterCarriageReturn = false;
    return at;
}

int idleWaitMs(const KeyDecoderState& state, std::span<const std::uint8_t> pending, int sequenceWaitMs) {
    if (pending.empty() && state.inPaste) return pasteCloseWaitMs;
    if (pending.empty()) return state.afterCarriageReturn ? sequenceWaitMs : -1;
    // A mark comes in the same write as its letter, so a letter waits only as long as a read takes.
    const bool heldLetter = !state.narrowInput && takesMark(pending[0]) &&
                            (pending.size() == 1 || (pending.size() == 2 && utf8Length(pending[1]) == 2));
    return heldLetter ? std::min(letterWaitMs, sequenceWaitMs) : sequenceWaitMs;
}

} // namespace platform
