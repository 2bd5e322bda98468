// List style and the masks for any single: forms, widths and the value read back from the text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "fuzz/checks.h"
#include "fuzz/numbercheck.h"
#include "vorlanx/numbers.h"

namespace fuzz {

namespace {

// Compares with the character range itself, so neither the locale nor a negative char from a byte
// above 127 matters, as they could with std::isdigit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives 0 when `at` is the end of the text. Callers compare the count with the length that is
// left, which proves that nothing but digits follows.
std::size_t digitRun(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - at;
}

// Digits from the first non-zero one to the last non-zero one.
std::size_t significantDigits(std::string_view digits) {
    // "0012300" gives 3, from index 2 to index 4; zeros alone give 0.
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    return digits.find_last_not_of('0') - first + 1;
}

// The body of a list-style number (no sign position, no trailing blank) in exponent notation.
std::string checkExponentForm(std::string_view body) {
    // The caller has already found an E, so the mark is a real position. A second E would stay in
    // the exponent and be refused there.
    std::size_t mark = body.find('E');
    std::string_view mantissa = body.substr(0, mark);
    std::string_view exponent = body.substr(mark + 1);
    if (mantissa.empty() || !isDigit(mantissa[0]) || mantissa[0] == '0') return "exponent form starts with no digit 1-9";
    std::string digits(1, mantissa[0]);
    if (mantissa.size() > 1) {
        // A lone digit needs no point, as in 1E+10, but a point must have digits after it, so "1."
        // is refused.
        if (mantissa[1] != '.' || mantissa.size() == 2) return "exponent form: bad point";
        if (digitRun(mantissa, 2) != mantissa.size() - 2) return "exponent form: junk in the mantissa";
        if (mantissa.back() == '0') return "exponent form: trailing zero kept";
        digits += mantissa.substr(2);
    }
    if (digits.size() > 7) return "more than 7 significant digits";
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return "exponent without sign or two digits";
    if (digitRun(exponent, 1) != exponent.size() - 1) return "exponent: junk";
    if (exponent.size() > 3 && exponent[1] == '0') return "exponent: leading zero beyond two digits";
    int power = std::atoi(std::string(exponent).c_str());
    // Power and digit count tell how long fixed notation would be: 1.5E-07 needs 2 + 7 - 1 = 8
    // places after the point, so the exponent is right, while 1E-07 needs only 7 and has to appear
    // as .0000001.
    int count = static_cast<int>(digits.size());
    // Fixed notation had to be impossible: more than 7 digits before or after the point.
    if (power + 1 <= 7 && count - power - 1 <= 7) return "exponent form where fixed notation fits";
    return "";
}

// Takes the body without its sign position and trailing blank, so a sign or blank still in it
// counts as junk.
std::string checkFixedForm(std::string_view body) {
    std::size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    if (digitRun(whole, 0) != whole.size()) return "fixed form: junk before the point";
    if (digitRun(fraction, 0) != fraction.size()) return "fixed form: junk after the point";
    if (point != std::string_view::npos && fraction.empty()) return "fixed form: point without digits";
    if (whole.empty() && fraction.empty()) return "no digits";
    // Below 1 the whole part is empty, as in .5; 0.5 is refused, and the one text that may begin
    // with 0 is "0" itself.
    if (!whole.empty() && whole[0] == '0' && body != "0") return "fixed form: leading zero";
    if (!fraction.empty() && fraction.back() == '0') return "fixed form: trailing zero after the point";
    if (whole.size() > 7 || fraction.size() > 7) return "fixed form with more than 7 digits on a side";
    // Both sides may keep to 7 digits and still be too long together: 1234.5678 has 8. Joining
    // them counts the zeros in between, so 100.5 has 4, but 1000000 has 1.
    if (significantDigits(std::string(whole) + std::string(fraction)) > 7) return "more than 7 significant digits";
    return "";
}

// Settles the form before the value, so strtod below meets a well-formed number, then compares
// twice: the text as a double, and the text as the calculator's own entry reader takes it.
std::string checkList(float value) {
    const std::string text = vorlanx::listStyle(value);
    if (!std::isfinite(value)) return text.empty() ? "no list-style text for a non-finite value" : "";
    // Three characters are the least there can be: sign position, one digit and the trailing
    // blank, as in " 0 ".
    if (text.size() < 3 || text.back() != ' ') return "list style without its trailing blank: [" + text + "]";
    // Negative zero is not below 0, so it must show a blank here.
    if (text[0] != (value < 0 ? '-' : ' ')) return "wrong sign position: [" + text + "]";
    const std::string body = text.substr(1, text.size() - 2);
    std::string form = body.find('E') != std::string::npos ? checkExponentForm(body) : checkFixedForm(body);
    if (!form.empty()) return form + ": [" + text + "]";

    const double shown = std::strtod(text.c_str(), nullptr);
    if (std::fabs(shown - static_cast<double>(value)) > shownDigitsTolerance(value, 7))
        return "list style is not the value to 7 digits: [" + text + "]";
    // The text goes in with its blanks, which the entry reader has to accept.
    vorlanx::NumberEntry entry = vorlanx::parseNumberEntry(text);
    if (entry.verdict != vorlanx::EntryVerdict::accepted) return "list style does not read back as an entry: [" + text + "]";
    float read = entry.value;
    // Reading the text back rounds it to a single once more, so one step between neighbouring
    // singles is allowed on top. For 16777216 the text holds 1.677722E+07, which is 4 away and
    // within the tolerance of 5.
    double oneStep = std::fabs(static_cast<double>(std::nextafter(read, INFINITY)) - static_cast<double>(read));
    if (std::fabs(static_cast<double>(read) - static_cast<double>(value)) > shownDigitsTolerance(value, 7) + oneStep)
        return "list style read back as an entry is another value: [" + text + "]";
    return "";
}

// The width is the positions before the point plus, where there are decimals, the point and those
// decimals: 3 + 1 + 1 = 5 for "+##.#".
struct MaskRule {
    std::string_view mask;
    std::size_t width;
    std::size_t positionsBeforePoint; // the sign position of "+" included
    int decimals;
    bool alwaysSigned;
};

constexpr MaskRule maskRules[] = {
    {"####", 4, 4, 0, false},
    {"+##.#", 5, 3, 1, true},
    {"###.#", 5, 3, 1, false},
};

// The number in the mask's form: sign, integer digits, and the point with the decimals.
std::string checkMaskNumber(const MaskRule& rule, std::string_view number, float value, std::size_t& positions) {
    // `positions` counts the sign and the integer digits, so "-12.5" gives 3. It is set only after
    // an integer digit was found; the caller reads it only when the form is right.
    std::size_t at = 0;
    const bool negative = value < 0;
    // The sign follows the value, not the rounded digits: -0.04 under "###.#" must show as -0.0.
    if (negative || rule.alwaysSigned) {
        if (number.empty() || number[0] != (negative ? '-' : '+')) return "wrong or missing sign";
        at = 1;
    }
    std::size_t whole = digitRun(number, at);
    // Unlike list style, a mask needs a digit before the point, so one half is 0.5 here and a
    // single 0 is no leading zero.
    if (whole == 0) return "no integer digit";
    if (whole > 1 && number[at] == '0') return "leading zero";
    positions = at + whole;
    at += whole;
    if (rule.decimals > 0) {
        if (at >= number.size() || number[at] != '.') return "no point";
        ++at;
        if (digitRun(number, at) != static_cast<std::size_t>(rule.decimals)) return "wrong count of decimals";
        at += static_cast<std::size_t>(rule.decimals);
    }
    if (at != number.size()) return "junk after the number";
    return "";
}

std::string checkMask(const MaskRule& rule, float value) {
    std::optional<std::string> masked = vorlanx::maskedText(rule.mask, value);
    if (!masked) return "no text for a mask";
    if (!std::isfinite(value)) return masked->empty() || (*masked)[0] != '%' ? "a non-finite value fits a mask" : "";
    const std::string& text = *masked;
    const std::string where = std::string(rule.mask) + " [" + text + "]";
    // A leading % marks a number too wide for its field. The mask's width no longer applies then,
    // and the number must follow the mark directly.
    const bool overflowed = !text.empty() && text[0] == '%';
    std::string_view number = text;
    if (overflowed) {
        number.remove_prefix(1);
    } else {
        if (text.size() != rule.width) return "wrong width: " + where;
        // Text of blanks alone finds no position, so the cut is limited to the length; the empty
        // rest then fails as a missing sign or digit.
        number.remove_prefix(std::min(number.find_first_not_of(' '), number.size()));
    }
    // How the field overflows by more than four positions is free; smaller values have the mask's form.
    const double magnitude = std::fabs(static_cast<double>(value));
    const int signPositions = value < 0 || rule.alwaysSigned ? 1 : 0;
    // For "####" the bound is 10^7, or 10^6 below zero, where the minus takes a position. Only
    // text that carries the mark is excused from there on.
    const double formBound = std::pow(10.0, static_cast<double>(rule.positionsBeforePoint) + 4 - signPositions - 1);
    if (overflowed && magnitude >= formBound) return "";

    std::size_t positions = 0;
    std::string form = checkMaskNumber(rule, number, value, positions);
    if (!form.empty()) return form + ": " + where;
    // Positions are counted in the text, after rounding: 99.96 under "+##.#" becomes +100.0, which
    // takes 4 of 3 positions and needs the mark. A mark on a number that fits is just as wrong.
    if (overflowed != (positions > rule.positionsBeforePoint))
        return std::string(overflowed ? "overflow mark on a fitting number: " : "number overflows its field: ") + where;
    const double shown = std::strtod(std::string(number).c_str(), nullptr);
    // Half a unit of the last decimal, 0.05 with one decimal and 0.5 with none, plus the error of
    // rounding by way of 16 digits.
    const double tolerance = 0.5 * std::pow(10.0, -rule.decimals) + writtenDigitsError(value);
    if (std::fabs(shown - static_cast<double>(value)) > tolerance) return "masked text is not the rounded value: " + where;
    return "";
}

// Any other text as a mask: either no text, or it was a mask after all.
std::string checkOtherMask(std::string_view mask, float value) {
    if (!vorlanx::maskedText(mask, value)) return "";
    std::size_t at = mask.empty() || mask[0] != '+' ? 0 : 1;
    std::size_t marks = mask.find_first_not_of('#', at);
    if (marks == at) return "a text without digit marks taken as a mask";
    if (marks == std::string_view::npos) return "";
    // After the digit marks only a point with at least one more mark may follow: "#.##" is a mask,
    // "##." and "##x" are not.
    if (mask[marks] != '.' || marks + 1 == mask.size() || mask.find_first_not_of('#', marks + 1) != std::string_view::npos)
        return "a text that is no mask taken as one";
    return "";
}

} // namespace

double writtenDigitsError(float value) {
    if (value == 0) return 0;
    // Half a unit in the 16th digit is at most 5e-16 of the value, so this leaves twice that room.
    return std::fabs(static_cast<double>(value)) * 1e-15;
}

// Needs a finite value, since the exponent is read from the printed text. 123.456 prints with
// e+02, so 7 digits allow 0.5 * 10^(2 - 7 + 1) = 0.00005. Zero gets no tolerance and must show
// exactly.
double shownDigitsTolerance(float value, int digits) {
    if (value == 0) return 0;
    char written[48];
    std::snprintf(written, sizeof written, "%.15e", std::fabs(static_cast<double>(value)));
    const int power = std::atoi(std::strchr(written, 'e') + 1);
    return 0.5 * std::pow(10.0, power - digits + 1) + writtenDigitsError(value);
}

std::string checkNumberTexts(float value) {
    std::string broken = checkList(value);
    if (!broken.empty()) return broken;
    for (const MaskRule& rule : maskRules) {
        broken = checkMask(rule, value);
        if (!broken.empty()) return broken;
    }
    return "";
}

std::string checkNumbers(Bytes data) {
    // Inputs shorter than four bytes leave the remaining bits zero, so an empty one checks the
    // value 0.
    std::uint8_t bits[4] = {};
    std::memcpy(bits, data.data(), std::min<std::size_t>(data.size(), 4));
    float value;
    // Copying the bits lets infinities, NaNs and subnormal values through as well.
    std::memcpy(&value, bits, sizeof value);
    std::string broken = checkNumberTexts(value);
    if (!broken.empty()) return broken;
    if (data.size() > 4) {
        std::string_view mask(reinterpret_cast<const char*>(data.data()) + 4, data.size() - 4);
        return checkOtherMask(mask, value);
    }
    return "";
}

} // namespace fuzz
