#include "vorlanx/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlanx {

namespace {

constexpr std::size_t writtenDigits = 16; // every value is first written out to this many digits
constexpr std::size_t listDigits = 7;     // and list style keeps this many of them

// A positive value written out as digits[0].digits[1..] times ten to the exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The conversion of the C library is correctly rounded, so the 16 digits are those of the stored value.
Decimal writeOut(double magnitude) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*e", static_cast<int>(writtenDigits - 1), magnitude);
    Decimal decimal;
    for (const char* at = buffer; *at != '\0' && *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9') decimal.digits.push_back(*at);
    if (const char* mark = std::strchr(buffer, 'e')) decimal.exponent = std::atoi(mark + 1);
    decimal.digits.resize(writtenDigits, '0');
    return decimal;
}

// Adds one in the last place; true when the carry ran out of the front and made the text a digit longer.
bool incrementDigits(std::string& digits) {
    for (std::size_t at = digits.size(); at > 0; --at) {
        if (digits[at - 1] != '9') {
            ++digits[at - 1];
            return false;
        }
        digits[at - 1] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

bool roundsUp(const Decimal& decimal, long at) {
    return at >= 0 && at < static_cast<long>(writtenDigits) && decimal.digits[static_cast<std::size_t>(at)] >= '5';
}

// Nothing in the calculator can produce these; they must still come out as some text.
std::string nonFiniteText(float value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string unsignedListStyle(double magnitude) {
    Decimal decimal = writeOut(magnitude);
    std::string digits = decimal.digits.substr(0, listDigits);
    int exponent = decimal.exponent;
    if (roundsUp(decimal, listDigits) && incrementDigits(digits)) {
        digits.pop_back();
        ++exponent;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int count = static_cast<int>(digits.size());
    const int beforePoint = exponent + 1;
    const int afterPoint = count - exponent - 1; // leading zeros after the point included
    if (beforePoint <= static_cast<int>(listDigits) && afterPoint <= static_cast<int>(listDigits)) {
        if (exponent < 0) return "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        if (count <= beforePoint) return digits + std::string(static_cast<std::size_t>(beforePoint - count), '0');
        return digits.substr(0, static_cast<std::size_t>(beforePoint)) + "." +
               digits.substr(static_cast<std::size_t>(beforePoint));
    }
    std::string text(1, digits[0]);
    if (count > 1) text += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

struct MaskForm {
    bool alwaysSigned = false;
    int positionsBeforePoint = 0; // the sign position of a "+" mask included
    int decimals = 0;
};

std::optional<MaskForm> readMask(std::string_view mask) {
    MaskForm form;
    std::size_t at = 0;
    if (at < mask.size() && mask[at] == '+') {
        form.alwaysSigned = true;
        ++form.positionsBeforePoint;
        ++at;
    }
    int digitMarks = 0;
    for (; at < mask.size() && mask[at] == '#'; ++at) ++digitMarks;
    form.positionsBeforePoint += digitMarks;
    if (at < mask.size() && mask[at] == '.') {
        for (++at; at < mask.size() && mask[at] == '#'; ++at) ++form.decimals;
        if (form.decimals == 0) return std::nullopt;
    }
    if (at != mask.size() || digitMarks == 0) return std::nullopt;
    return form;
}

// The magnitude times ten to the decimals, rounded half up on its written-out digits, as a digit text.
std::string scaledDigits(double magnitude, int decimals) {
    if (magnitude == 0) return "0";
    Decimal decimal = writeOut(magnitude);
    const long keep = decimal.exponent + decimals + 1; // the digits down to the last decimal
    std::string digits;
    if (keep > 0) {
        digits = decimal.digits.substr(0, static_cast<std::size_t>(std::min<long>(keep, writtenDigits)));
        if (keep > static_cast<long>(writtenDigits)) digits.append(static_cast<std::size_t>(keep) - writtenDigits, '0');
    }
    if (roundsUp(decimal, keep)) incrementDigits(digits);
    return digits.empty() ? "0" : digits;
}

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// D is the old double-precision exponent mark; both give a single here.
bool isExponentMark(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

} // namespace

std::string listStyle(float value) {
    if (!std::isfinite(value)) return nonFiniteText(value) + " ";
    if (value == 0) return " 0 ";
    return (value < 0 ? "-" : " ") + unsignedListStyle(std::fabs(static_cast<double>(value))) + " ";
}

std::optional<std::string> maskedText(std::string_view mask, float value) {
    std::optional<MaskForm> form = readMask(mask);
    if (!form) return std::nullopt;
    if (!std::isfinite(value)) return "%" + nonFiniteText(value);

    std::string digits = scaledDigits(std::fabs(static_cast<double>(value)), form->decimals);
    const std::size_t decimals = static_cast<std::size_t>(form->decimals);
    if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::string integerDigits = digits.substr(0, digits.size() - decimals);

    // -0.0 is no negative value, but anything below zero keeps its sign even when it rounds to 0.
    const bool negative = value < 0;
    std::string number = negative ? "-" : (form->alwaysSigned ? "+" : "");
    const std::size_t before = number.size() + integerDigits.size();
    number += integerDigits;
    if (decimals > 0) number += "." + digits.substr(digits.size() - decimals);

    const std::size_t room = static_cast<std::size_t>(form->positionsBeforePoint);
    if (before > room) return "%" + number;
    return std::string(room - before, ' ') + number;
}

NumberEntry parseNumberEntry(std::string_view line) {
    std::size_t at = skipBlanks(line, 0);
    if (at == line.size()) return {EntryVerdict::accepted, 0.0f};

    std::string number;
    if (line[at] == '+' || line[at] == '-') number.push_back(line[at++]);
    int mantissaDigits = 0;
    bool point = false;
    for (; at < line.size(); ++at) {
        if (isDigit(line[at])) {
            ++mantissaDigits;
        } else if (line[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(line[at]);
    }
    if (mantissaDigits == 0) return {};

    if (at < line.size() && isExponentMark(line[at])) {
        number.push_back('e');
        ++at;
        if (at < line.size() && (line[at] == '+' || line[at] == '-')) number.push_back(line[at++]);
        int exponentDigits = 0;
        for (; at < line.size() && isDigit(line[at]); ++at, ++exponentDigits) number.push_back(line[at]);
        if (exponentDigits == 0) return {};
    }
    if (skipBlanks(line, at) != line.size()) return {};

    // Only digits, point, sign and exponent reach the conversion, so it can give no NaN; too large
    // rounds to infinity.
    float value = std::strtof(number.c_str(), nullptr);
    if (std::isinf(value)) return {EntryVerdict::overflow, 0.0f};
    if (value == 0) value = 0.0f; // a typed "-0" is plain zero
    return {EntryVerdict::accepted, value};
}

TextEntry parseTextEntry(std::string_view line) {
    std::size_t at = skipBlanks(line, 0);
    if (at < line.size() && line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) return {true, std::string(line.substr(at + 1))};
        if (skipBlanks(line, close + 1) != line.size()) return {};
        return {true, std::string(line.substr(at + 1, close - at - 1))};
    }
    // A comma would end the text, and nothing but blanks may follow it, so any comma refuses the line.
    if (line.find(',', at) != std::string_view::npos) return {};
    std::string_view text = line.substr(at);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return {true, std::string(text)};
}

} // namespace vorlanx
