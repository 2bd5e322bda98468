/*
 * Pins down, character by character, how numbers are printed and how typed lines are read. Most
 * tests walk a table of input and expected result, run one function from numbers.h on each row and
 * report the row's input when the result differs. The expectations are non-fatal, so one run shows
 * the failing rows together. The last test has no table of results: it generates short lines and
 * checks rules that must hold for whatever the parsers accept. No state is shared between the
 * tests, so their order does not matter.
 */
#include "vorlanx/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <cmath>
#include <limits>

using namespace vorlanx;

namespace {

// The expected text includes the sign position and the trailing blank, so " 55 " is four
// characters and a lost blank fails the row.
struct ListCase {
    float value;
    const char* printed;
};

// The values are float literals on purpose: the table shows what the stored single prints as.
const ListCase listCases[] = {
    {0.0f, " 0 "},
    {55.0f, " 55 "},
    {-3.25f, "-3.25 "},
    {0.5f, " .5 "},
    {-0.5f, "-.5 "},
    {0.308f, " .308 "},
    {2456.789f, " 2456.789 "},
    {1234567.8f, " 1234568 "},
    {12345678.0f, " 1.234568E+07 "},
    {10000000.0f, " 1E+07 "},
    {0.0000001f, " .0000001 "},
    {0.01234567f, " 1.234567E-02 "},
};

TEST(ListStyle, PrintsTheTableCharacterForCharacter) {
    for (const auto& c : listCases) EXPECT_EQ(listStyle(c.value), c.printed) << "value " << c.value;
}

// Seven places is the limit on either side: .0000001 stays fixed, while .00000012 would need eight
// places and turns to 1.2E-07, although it has just two significant digits.
TEST(ListStyle, FixedNotationLimitsOnBothSidesOfThePoint) {
    const ListCase cases[] = {
        {9999999.0f, " 9999999 "},          // seven digits before the point still fixed
        {9999999.5f, " 1E+07 "},            // rounding carries into an eighth digit
        {0.1234567f, " .1234567 "},         // seven after the point
        {0.00000012f, " 1.2E-07 "},         // eight after the point, counting the zeros
        {1.5e-20f, " 1.5E-20 "},
        {-2.5e30f, "-2.5E+30 "},
        {1e-45f, " 1.401298E-45 "},         // the smallest single, exponent with two digits
        {FLT_MAX, " 3.402823E+38 "},
        {-0.0f, " 0 "},                     // negative zero is zero: no minus sign
        {100.0f, " 100 "},                  // trailing zeros of an integer stay
    };
    // The message shows the value with the stream's default six digits, so 9999999 appears as
    // 1e+07; tell such rows apart by the expected text.
    for (const auto& c : cases) EXPECT_EQ(listStyle(c.value), c.printed) << "value " << c.value;
}

// Rounding works on the stored single, not on the literal as written. 1.0000015f is stored as
// 1.00000154..., so its first seven digits 1.000001 are followed by a 5 and become 1.000002.
TEST(ListStyle, RoundsOnTheEighthSignificantDigit) {
    const ListCase cases[] = {
        {1.0000005f, " 1 "},         // stored as 1.000000476837158: an eighth digit 4 stays down
        {1.0000015f, " 1.000002 "},  // stored as 1.000001549720764: an eighth digit 5 goes up
        {1.9999999f, " 2 "},         // stored as 1.999999880790710: the carry runs through every nine
        {-1234567.5f, "-1234568 "},  // up in magnitude for negative values too
        {0.308f, " .308 "},          // stored as .3079999983310699
    };
    for (const auto& c : cases) EXPECT_EQ(listStyle(c.value), c.printed) << "value " << c.value;
}

struct MaskCase {
    const char* mask;
    float value;
    const char* printed;
};

// The width counts the sign and the point, so "+##.#" has five positions. 10.26 fills them as
// "+10.3"; 99.96 rounds to +100.0, which needs six, and is written in full after "%". The fit is
// therefore judged after rounding. The sign stands directly before the first digit, with the
// padding to its left.
const MaskCase maskCases[] = {
    {"####", 0.4f, "   0"},
    {"####", 0.5f, "   1"},
    {"####", 2.5f, "   3"},
    {"####", 980.0f, " 980"},
    {"####", 2456.789f, "2457"},
    {"####", -5.0f, "  -5"},
    {"####", -0.4f, "  -0"},
    {"####", 9999.5f, "%10000"},
    {"+##.#", 0.0f, " +0.0"},
    {"+##.#", 0.4f, " +0.4"},
    {"+##.#", 2.54f, " +2.5"},
    {"+##.#", 10.26f, "+10.3"},
    {"+##.#", -0.04f, " -0.0"},
    {"+##.#", -3.25f, " -3.3"},
    {"+##.#", 99.96f, "%+100.0"},
    {"+##.#", -1234.5f, "%-1234.5"},
    {"###.#", 0.5f, "  0.5"},
    {"###.#", 12.34f, " 12.3"},
    {"###.#", -12.3f, "-12.3"},
    {"###.#", 999.94f, "999.9"},
    {"###.#", -123.4f, "%-123.4"},
    {"###.#", 1234.5f, "%1234.5"},
};

TEST(Mask, PrintsTheTableCharacterForCharacter) {
    // A refused mask turns into "<no mask>", which matches no expected text, so it shows up as an
    // ordinary mismatch instead of an access to an empty optional.
    for (const auto& c : maskCases)
        EXPECT_EQ(maskedText(c.mask, c.value).value_or("<no mask>"), c.printed) << c.mask << " " << c.value;
}

// A half goes away from zero, but only if the stored value really reaches it: 2.25 is exact and
// gives 2.3, while 2.35 is stored slightly below the half and also gives 2.3.
TEST(Mask, RoundsOnTheWrittenOutDigits) {
    const MaskCase cases[] = {
        {"###.#", 2.25f, "  2.3"},  // exact half rounds away from zero
        {"###.#", 2.35f, "  2.3"},  // stored as 2.3499999
        {"###.#", -2.25f, " -2.3"},
        {"####", -0.5f, "  -1"},
        {"###.#", 0.04f, "  0.0"},
        {"###.#", 0.05f, "  0.1"},
        {"####", 1e-30f, "   0"},
        {"####", -0.0f, "   0"},    // negative zero has no sign to keep
        {"+##.#", -0.0f, " +0.0"},
        {"###.#", 999.95f, "%1000.0"},
        {"####", -999.4f, "-999"},
        {"####", -999.5f, "%-1000"},
        {"+##.#", 3e9f, "%+3000000000.0"}, // needs more than four extra positions: still the whole number
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskedText(c.mask, c.value).value_or("<no mask>"), c.printed) << c.mask << " " << c.value;
}

// A mask needs at least one "#" before the point and, when there is a point, one after it. Nothing
// may follow the last "#", and a lone "+" is not enough.
TEST(Mask, RefusesWhatIsNoMask) {
    for (const char* mask : {"", "+", "abc", "##.", ".#", "#.#x", "+-#"})
        EXPECT_FALSE(maskedText(mask, 1.0f).has_value()) << "[" << mask << "]";
}

// For a refused line the value is a filler that is not compared.
struct NumberCase {
    const char* line;
    EntryVerdict verdict;
    float value;
};

TEST(NumberEntry, AcceptsDecimalNumbersAndRefusesTheRest) {
    const NumberCase cases[] = {
        {"55", EntryVerdict::accepted, 55.0f},
        {"  55  ", EntryVerdict::accepted, 55.0f},
        {"\t55\t", EntryVerdict::accepted, 55.0f},
        {"-5", EntryVerdict::accepted, -5.0f},
        {"+5", EntryVerdict::accepted, 5.0f},
        {"1E3", EntryVerdict::accepted, 1000.0f},
        {"1e3", EntryVerdict::accepted, 1000.0f},
        {"1D3", EntryVerdict::accepted, 1000.0f},
        {"2.5E-1", EntryVerdict::accepted, 0.25f},
        {"1E+2", EntryVerdict::accepted, 100.0f},
        {".224", EntryVerdict::accepted, 0.224f},
        {"0.224", EntryVerdict::accepted, 0.224f},
        {"5.", EntryVerdict::accepted, 5.0f},
        {"-.5", EntryVerdict::accepted, -0.5f},
        {"", EntryVerdict::accepted, 0.0f},
        {"     ", EntryVerdict::accepted, 0.0f},
        {"55 gr", EntryVerdict::invalid, 0.0f},
        {"55gr", EntryVerdict::invalid, 0.0f},
        {"1,400", EntryVerdict::invalid, 0.0f},
        {"abc", EntryVerdict::invalid, 0.0f},
        {"-", EntryVerdict::invalid, 0.0f},
        {".", EntryVerdict::invalid, 0.0f},
        {"1.2.3", EntryVerdict::invalid, 0.0f},
        {"1 000", EntryVerdict::invalid, 0.0f},
        {"1E", EntryVerdict::invalid, 0.0f},
        {"1E+", EntryVerdict::invalid, 0.0f},
        {"--5", EntryVerdict::invalid, 0.0f},
        {"inf", EntryVerdict::invalid, 0.0f},
        {"nan", EntryVerdict::invalid, 0.0f},
        {"0x10", EntryVerdict::invalid, 0.0f},
        {"\"5\"", EntryVerdict::invalid, 0.0f},
        {"1E39", EntryVerdict::overflow, 0.0f},
        {"-1E39", EntryVerdict::overflow, 0.0f},
        {"1E99999999999999999999", EntryVerdict::overflow, 0.0f},
        {"340282356779733661637539395458142568448", EntryVerdict::overflow, 0.0f}, // FLT_MAX + half an ulp
        {"340282356779733661637539395458142568447", EntryVerdict::accepted, FLT_MAX},
        {"1E-60", EntryVerdict::accepted, 0.0f},
    };
    for (const auto& c : cases) {
        NumberEntry entry = parseNumberEntry(c.line);
        EXPECT_EQ(entry.verdict, c.verdict) << "[" << c.line << "]";
        // The value counts only after acceptance. The comparison is exact, with no tolerance,
        // because the parser must deliver the same single as the compiler's literal.
        if (c.verdict == EntryVerdict::accepted) {
            EXPECT_EQ(entry.value, c.value) << "[" << c.line << "]";
        }
    }
}

TEST(NumberEntry, GivesTheNearestSingle) {
    // Halfway between 1 and the next single: ties go to even, a hair above goes up.
    EXPECT_EQ(parseNumberEntry("1.00000005960464477539062500").value, 1.0f);
    // The final 1 is far too small for a double to hold. A parser that went through double would
    // land on the exact half and then round to even, giving 1 instead of the next single.
    EXPECT_EQ(parseNumberEntry("1.00000005960464477539062501").value, std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(parseNumberEntry("0.1").value, 0.1f);
    // An equality check cannot see this, since -0 compares equal to 0.
    EXPECT_FALSE(std::signbit(parseNumberEntry("-0").value));
}

struct TextCase {
    const char* line;
    bool accepted;
    const char* text;
};

// Blanks around an unquoted text are dropped, those inside quotes stay. After a closing quote only
// blanks may follow; without one, the text runs to the end of the line, trailing blanks included.
TEST(TextEntry, TakesTheItemFromTheLine) {
    const TextCase cases[] = {
        {"308 Win", true, "308 Win"},
        {"   308 Win   ", true, "308 Win"},
        {"\t y", true, "y"},
        {"", true, ""},
        {"    ", true, ""},
        {"Mixed Case", true, "Mixed Case"},
        {"1,400", false, ""},
        {"a,", false, ""},
        {",", false, ""},
        {"\"1,400\"", true, "1,400"},
        {"  \"  padded  \"  ", true, "  padded  "},
        {"\"open to the end  ", true, "open to the end  "},
        {"\"\"", true, ""},
        {"\"", true, ""},
        {"\"ab\"c", false, ""},
        {"\"ab\" ,", false, ""},
        {"ab\"c\"", true, "ab\"c\""}, // a quote inside the text is an ordinary character
    };
    for (const auto& c : cases) {
        TextEntry entry = parseTextEntry(c.line);
        EXPECT_EQ(entry.accepted, c.accepted) << "[" << c.line << "]";
        if (c.accepted) {
            EXPECT_EQ(entry.text, c.text) << "[" << c.line << "]";
        }
    }
}

} // namespace

namespace {

// Every line of up to five characters from an alphabet of the troublesome ones.
template <typename Check>
void forEveryShortLine(Check check) {
    // Eleven characters and lengths 0 to 5 make 177156 lines. One more character of length
    // multiplies the run time by about eleven.
    const std::string alphabet = "1.E-D ,\"a+9";
    std::string line;
    // The lambda calls itself, which needs a variable with a declared type; with auto it could not
    // be named in its own initializer.
    std::function<void()> grow = [&] {
        // The check sees the one shared line, which changes afterwards, so it must copy whatever
        // it wants to keep.
        check(line);
        if (line.size() == 5) return;
        for (char c : alphabet) {
            line.push_back(c);
            grow();
            // Takes the character off again, so the next one extends the same prefix.
            line.pop_back();
        }
    };
    grow();
}

TEST(EntryParsers, AcceptOnlyFiniteNumbersAndCommasOnlyInsideQuotes) {
    forEveryShortLine([](const std::string& line) {
        NumberEntry number = parseNumberEntry(line);
        if (number.verdict == EntryVerdict::accepted) {
            // Short lines such as 9E999 exceed the range of a single, so this catches an infinity
            // passed off as accepted.
            EXPECT_TRUE(std::isfinite(number.value)) << "[" << line << "]";
        }
        TextEntry text = parseTextEntry(line);
        if (text.accepted && text.text.find(',') != std::string::npos) {
            EXPECT_EQ(line[line.find_first_not_of(" \t")], '"') << "[" << line << "]";
        }
    });
    // These lie outside the generated set, being longer than five characters or using a digit the
    // alphabet lacks.
    for (const char* huge : {"9E9999", "999999999999999999999999999999999999999999", "1D39"})
        EXPECT_EQ(parseNumberEntry(huge).verdict, EntryVerdict::overflow) << huge;
}

} // namespace
