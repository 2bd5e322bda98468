/*
 * Checks the bullet catalogue in three ways: the stored tables against their own rules, the entry
 * and coefficient searches against lists of cases, and the menu and fallback prompt by scripted
 * runs whose last screen is read back. The table tests go through group, which finds a diameter's
 * group, and menuItems, which takes a menu text apart into numbers and names, so that rows and
 * menus can be held against each other. A scripted run types its answers in the order the program
 * asks for them, with the weight before the diameter. A run that ends out of keys was still
 * waiting for an answer, so its last screen is the question under test.
 */
#include "vorlanx/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "platform/keys.h"
#include "vorlanx/catalogue_testing.h"
#include "vorlanx/testkit.h"
#include "vorlanx/testnames.h"

using namespace vorlanx;

namespace {

using testkit::textAt;

// The diameter is compared exactly, so it has to be one of the float values in the table, such as
// 0.224f. For any other the test is marked failed and the first group comes back, because the
// caller needs a reference to something; ADD_FAILURE is used since the fatal macros cannot stand
// in a function that returns a value.
const DiameterGroup& group(float diameter) {
    for (const DiameterGroup& candidate : diameterGroups)
        if (candidate.diameter == diameter) return candidate;
    ADD_FAILURE() << "no group for " << diameter;
    return diameterGroups[0];
}

// The numbered items of a menu text: number -> name. Items stand two blanks apart as "n) Name".
std::map<int, std::string> menuItems(std::string_view text) {
    std::map<int, std::string> items;
    // With the mark gone, "Other" is followed by blanks only, so its name ends like the others, at
    // a run of two blanks.
    std::string_view body = text.substr(0, text.size() - 1); // without the "#"
    // Each run of two or more blanks may lead to an item. In "SELECT BULLET TYPE  1) HP  2) Other
    // #" the first run is at 18, the item starts at 20 and its name at 23; the single blanks
    // within the heading, or within a name such as "HPBT Match", separate nothing.
    for (std::size_t at = body.find("  "); at != std::string_view::npos; at = body.find("  ", at + 1)) {
        std::size_t start = body.find_first_not_of(' ', at);
        // No character is left after the blanks that end the text, and fewer than three cannot
        // hold "n) ".
        if (start == std::string_view::npos || start + 3 > body.size()) break;
        // Only one digit from 1 to 9 counts as a number; text of another form after a run of
        // blanks is passed over.
        if (body[start] < '1' || body[start] > '9' || body.substr(start + 1, 2) != ") ") continue;
        std::size_t nameEnd = body.find("  ", start);
        // The name starts after the three characters of "n) " and goes up to the next run of
        // blanks, or to the end of the text when there is none.
        std::string_view name = body.substr(start + 3, nameEnd == std::string_view::npos ? std::string_view::npos
                                                                                           : nameEnd - start - 3);
        items[body[start] - '0'] = std::string(name);
        // Goes on from the item itself. From the next blank instead, the long run that fills the
        // first row of a two-row menu would find the same item again at each step.
        at = start;
    }
    return items;
}

TEST(CatalogueTables, GroupsComeInDispatchOrderWithTheirEntryCounts) {
    // Has to stop the test on failure, as the loop below reads four groups by index.
    ASSERT_EQ(diameterGroups.size(), 4u);
    const float diameters[] = {0.224f, 0.243f, 0.284f, 0.308f};
    const std::size_t counts[] = {7, 5, 7, 10};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(diameterGroups[index].diameter, diameters[index]);
        EXPECT_EQ(diameterGroups[index].entries.size(), counts[index]);
    }
    // By group 23, 14, 17 and 33 rows, in the order of the diameters.
    EXPECT_EQ(coefficientRows.size(), 87u);
}

// Lengths as the catalogue lists them, entry by entry; a dropped or extra blank shows up here.
TEST(CatalogueTables, MenuTextsHaveTheirListedLengthsAndForm) {
    // One length for each of the 29 entries, in table order, counted with the "#". An entry added
    // or moved in the tables needs its length added or moved here too.
    const std::size_t lengths[] = {51, 63, 62, 63, 45, 128, 71,          // 0.224
                                   67, 68, 63, 60, 45,                   // 0.243
                                   52, 53, 52, 48, 113, 55, 68,          // 0.284
                                   45, 54, 66, 139, 113, 62, 128, 48, 68, 55}; // 0.308
    std::size_t at = 0;
    for (const DiameterGroup& candidate : diameterGroups) {
        for (const CatalogueEntry& entry : candidate.entries) {
            // Stops before reading past the list when the tables have more entries than it has
            // lengths; the check after the loops finds the opposite case.
            ASSERT_LT(at, std::size(lengths));
            std::string_view text = entry.menuText;
            EXPECT_EQ(text.size(), lengths[at]) << text;
            EXPECT_TRUE(text.starts_with("SELECT BULLET TYPE  1) ")) << text;
            EXPECT_TRUE(text.ends_with("#")) << text;
            // Every text either fits row 6 from column 5 or puts its second row under the "1)".
            EXPECT_TRUE(text.size() <= 71 || (text.size() > 76 && text.substr(76, 24) == std::string(24, ' ')))
                << text;
            auto items = menuItems(text);
            // The lines below read the first and last item, which an empty map does not have.
            ASSERT_FALSE(items.empty()) << text;
            EXPECT_EQ(items.rbegin()->second, "Other") << text;
            EXPECT_EQ(items.begin()->first, 1);
            // The numbers are distinct and start at 1, so when the highest equals their count
            // there is no gap: 1, 2, 4 would give 4 against 3.
            EXPECT_EQ(static_cast<std::size_t>(items.rbegin()->first), items.size()) << text;
            ++at;
        }
    }
    EXPECT_EQ(at, std::size(lengths));
}

TEST(CatalogueTables, RunBeforeTheMarkDiffersOnlyWhereListed) {
    // Counts the blanks between "Other" and the "#". At 0.224 inch and 53 grains the text has 45
    // characters: the "#" is at 44 and the last letter at 40, so 45 - 2 - 40 = 3. The weight must
    // have an entry, because the entry found is read at once.
    const auto run = [](float diameter, float weight) {
        const CatalogueEntry* entry = findCatalogueEntry(group(diameter), weight);
        std::string_view text = entry->menuText;
        std::size_t last = text.find_last_not_of(' ', text.size() - 2);
        return text.size() - 2 - last;
    };
    EXPECT_EQ(run(0.224f, 52), 3u);
    EXPECT_EQ(run(0.224f, 53), 3u);
    EXPECT_EQ(run(0.224f, 55), 2u);
    EXPECT_EQ(run(0.224f, 60), 2u);
    EXPECT_EQ(run(0.224f, 40), 4u);
    EXPECT_EQ(run(0.308f, 150), 4u);
}

TEST(CatalogueTables, SharedAndOddTextsStandAsStored) {
    // The two entries share one constant; the comparison is of the characters, so it would also
    // hold for two equal copies.
    EXPECT_EQ(findCatalogueEntry(group(0.284f), 150)->menuText, findCatalogueEntry(group(0.308f), 190)->menuText);
    EXPECT_EQ(findCatalogueEntry(group(0.284f), 150)->menuText, "SELECT BULLET TYPE  1) HPBT Match  2) Other    #");
    EXPECT_NE(findCatalogueEntry(group(0.284f), 160)->menuText.find("3) Mag-tip"), std::string_view::npos);
    EXPECT_NE(findCatalogueEntry(group(0.284f), 175)->menuText.find("2) Mag-Tip"), std::string_view::npos);
}

// Each row belongs to exactly one entry of its group, names a real type of that entry's menu (never
// "Other"), and no key occurs twice; single-weight entries have a row for every named type.
TEST(CatalogueTables, CoefficientRowsFitTheirEntries) {
    std::set<std::tuple<float, float, int>> keys;
    std::map<const CatalogueEntry*, std::set<int>> typesWithRows;
    for (const CoefficientRow& row : coefficientRows) {
        // lookUpCoefficient returns the first row that fits, so a second row with the same key
        // would never be used and would go unnoticed there. The set refuses the repeated key and
        // second is then false.
        EXPECT_TRUE(keys.insert({row.diameter, row.weight, row.typeNumber}).second)
            << row.diameter << " " << row.weight << " " << row.typeNumber;
        const DiameterGroup& home = group(row.diameter);
        // All entries are tried rather than calling findCatalogueEntry, which stops at the first
        // and would hide two selectors that take the same weight.
        int matches = 0;
        const CatalogueEntry* owner = nullptr;
        for (const CatalogueEntry& entry : home.entries)
            if (weightMatches(entry.weight, row.weight)) {
                ++matches;
                owner = &entry;
            }
        ASSERT_EQ(matches, 1) << row.diameter << " " << row.weight;
        auto items = menuItems(owner->menuText);
        ASSERT_TRUE(items.contains(row.typeNumber)) << owner->menuText << " " << row.typeNumber;
        EXPECT_NE(items[row.typeNumber], "Other") << owner->menuText;
        // The same open limits that askForCoefficient sets for a typed coefficient: above 0 and
        // below 1.
        EXPECT_GT(row.coefficient, 0.0f);
        EXPECT_LT(row.coefficient, 1.0f);
        typesWithRows[owner].insert(row.typeNumber);
    }
    for (const DiameterGroup& candidate : diameterGroups)
        for (const CatalogueEntry& entry : candidate.entries) {
            // A row is for one exact weight, while a range or "more than" entry offers its menu
            // for many, so only a single weight can promise a row for each named type.
            if (entry.weight.kind != SelectorKind::single) continue;
            // One less for "Other", which has no row. Comparing counts is enough, since the loop
            // above has already checked that each type noted is a named item of this menu.
            std::size_t named = menuItems(entry.menuText).size() - 1;
            EXPECT_EQ(typesWithRows[&entry].size(), named) << entry.menuText;
        }
}

// The diameter must be that of a group, or the test fails in group before it searches.
struct EntryCase {
    float diameter;
    float weight;
    std::optional<std::string_view> menuStart; // the text after "SELECT BULLET TYPE  ", or no entry
};

class EntrySearch : public testing::TestWithParam<EntryCase> {};

TEST_P(EntrySearch, FindsTheEntryWhoseSelectorTakesTheWeight) {
    const EntryCase& c = GetParam();
    const CatalogueEntry* entry = findCatalogueEntry(group(c.diameter), c.weight);
    if (!c.menuStart) {
        // The text is read only when the expectation fails, and then entry is not null; on success
        // the message is not evaluated.
        EXPECT_EQ(entry, nullptr) << entry->menuText;
        return;
    }
    ASSERT_NE(entry, nullptr);
    // The heading "SELECT BULLET TYPE" and its two blanks make 20 characters.
    EXPECT_TRUE(entry->menuText.substr(20).starts_with(*c.menuStart)) << entry->menuText;
}

// Holds only the diameter and the weight, so two cases with the same pair would share one name.
// The names within a suite must differ.
std::string caseName(const EntryCase& c) {
    return "d" + testnames::ofNumber(c.diameter) + "_w" + testnames::ofNumber(c.weight);
}
// GoogleTest finds this by the type of its argument and shows the name, instead of the bytes of
// the struct, when a case fails.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << caseName(c); }

INSTANTIATE_TEST_SUITE_P(
    Selectors, EntrySearch,
    testing::Values(
        // single weights, exact: 52.5 is neither 52 nor 53
        EntryCase{0.224f, 40, "1) Hornet  2) HP  3) Other"}, EntryCase{0.224f, 52.5f, std::nullopt},
        EntryCase{0.224f, 54, std::nullopt}, EntryCase{0.224f, 55, "1) Blitz"},
        // the lower bound is strict
        EntryCase{0.224f, 56, "1) HP  2) SP  3) HPBT  4) Semi-Spitzer"},
        EntryCase{0.224f, 55.001f, "1) HP  2) SP  3) HPBT  4) Semi-Spitzer"},
        EntryCase{0.224f, 500, "1) HP  2) SP  3) HPBT  4) Semi-Spitzer"}, EntryCase{0.224f, 39, std::nullopt},
        // ranges include both ends
        EntryCase{0.243f, 60, "1) HP  2) HPBT Match"}, EntryCase{0.243f, 65, "1) HP  2) HPBT Match"},
        EntryCase{0.243f, 72.5f, "1) HP  2) HPBT Match"}, EntryCase{0.243f, 80, "1) HP  2) HPBT Match"},
        EntryCase{0.243f, 59.9f, std::nullopt}, EntryCase{0.243f, 80.5f, std::nullopt},
        EntryCase{0.284f, 131, std::nullopt}, EntryCase{0.284f, 167, std::nullopt},
        EntryCase{0.284f, 168, "1) HPBT Match  2) RN  3) Other"}, EntryCase{0.284f, 169, "1) HPBT Match  2) RN"},
        EntryCase{0.284f, 170, "1) HPBT Match  2) RN  3) Other"},
        // the same weight in two groups
        EntryCase{0.243f, 100, "1) Spitzer  2) SBT  3) SP  4) Other"},
        EntryCase{0.308f, 100, "1) Plinker  2) Other"}, EntryCase{0.308f, 150.0f, "1) SBT  2) Spitzer  3) FMJBT"},
        EntryCase{0.308f, 220, "1) RN  2) HPBT Match"}, EntryCase{0.308f, 221, std::nullopt},
        EntryCase{0.308f, -150, std::nullopt}),
    testnames::ByCaseName());

// The type is a float because the menu takes any number typed: 1.5 must match no row, rather than
// be cut to 1.
struct CoefficientCase {
    float diameter;
    float weight;
    float type;
    std::optional<float> coefficient;
};

class CoefficientLookup : public testing::TestWithParam<CoefficientCase> {};

TEST_P(CoefficientLookup, MatchesTheWholeKeyExactly) {
    const CoefficientCase& c = GetParam();
    std::optional<float> found = lookUpCoefficient(c.diameter, c.weight, c.type);
    // Both must have a value or neither, which lets the block below read the two of them after
    // testing one.
    ASSERT_EQ(found.has_value(), c.coefficient.has_value()) << c.diameter << " " << c.weight << " " << c.type;
    if (found) {
        // Exact equality is right here: both sides are the same decimal literal turned into a
        // float, with no arithmetic between.
        EXPECT_EQ(*found, *c.coefficient);
    }
}

std::string caseName(const CoefficientCase& c) {
    return "d" + testnames::ofNumber(c.diameter) + "_w" + testnames::ofNumber(c.weight) + "_type" +
           testnames::ofNumber(c.type);
}
void PrintTo(const CoefficientCase& c, std::ostream* out) { *out << caseName(c); }

// Several weights lie in an entry's range and so get a menu, yet have no row of their own: at
// 0.284 inch 120 and 130 grains have one for type 2, but 125 has none and nothing is interpolated.
INSTANTIATE_TEST_SUITE_P(
    Rows, CoefficientLookup,
    testing::Values(CoefficientCase{0.224f, 40, 1, 0.124f}, CoefficientCase{0.224f, 40, 3, std::nullopt},
                    CoefficientCase{0.224f, 50, 2, 0.254f}, CoefficientCase{0.224f, 50, 3, 0.254f},
                    CoefficientCase{0.224f, 52, 1, 0.225f}, CoefficientCase{0.224f, 52, 2, 0.225f},
                    CoefficientCase{0.243f, 70, 2, 0.263f}, CoefficientCase{0.243f, 70, 1, std::nullopt},
                    CoefficientCase{0.243f, 65, 1, std::nullopt}, CoefficientCase{0.243f, 65, 2, std::nullopt},
                    CoefficientCase{0.243f, 105, 1, 0.207f}, CoefficientCase{0.243f, 105, 2, std::nullopt},
                    CoefficientCase{0.284f, 120, 2, 0.38f}, CoefficientCase{0.284f, 130, 2, 0.38f},
                    CoefficientCase{0.284f, 125, 2, std::nullopt}, CoefficientCase{0.308f, 170, 2, 0.304f},
                    CoefficientCase{0.308f, 168, 2, std::nullopt}, CoefficientCase{0.308f, 169, 1, std::nullopt},
                    CoefficientCase{0.224f, 60, 1, 0.24f}, CoefficientCase{0.224f, 60, 2, std::nullopt},
                    CoefficientCase{0.308f, 150, 8, std::nullopt}, CoefficientCase{0.308f, 150, 2.0f, 0.387f},
                    CoefficientCase{0.308f, 150, 1.5f, std::nullopt}, CoefficientCase{0.308f, 150, 0, std::nullopt},
                    CoefficientCase{0.308f, 150, 9, std::nullopt}, CoefficientCase{0.308f, 150, -1, std::nullopt},
                    CoefficientCase{0.308f, 180, 1, 0.53f}, CoefficientCase{0.308f, 180, 6, 0.53f},
                    // the diameter is part of the key
                    CoefficientCase{0.243f, 100, 1, 0.378f}, CoefficientCase{0.308f, 100, 1, 0.124f}),
    testnames::ByCaseName());

// Menus on the screen: where each text lands and where the number is typed.
struct MenuCase {
    // Diameter and weight are the keys as typed, not numbers, so they also go through the
    // program's own reading of numbers.
    std::string_view diameter;
    std::string_view weight;
    // Ends at the last item of the row; the blanks that fill a two-row menu up to column 80 are
    // left out.
    std::string_view row6;     // from column 5
    std::string_view row7;     // from column 25, or empty
    // The first cell after the "#". From column 5 a text of 71 characters ends at column 75, so
    // typing starts at 76. One of 128 puts 76 characters on row 6 and 52 on row 7, so typing
    // starts at column 53 there.
    int typingRow;
    int typingColumn;
};

class MenuScreen : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuScreen, ShowsTheTextOverOneOrTwoRowsAndTypesAfterTheMark) {
    const MenuCase& c = GetParam();
    // The seven answers that come before the type menu. No menu number follows, so the run ends
    // with the menu on the screen and the cursor waiting behind it.
    auto keys = testkit::typedLines({"x", c.weight, c.diameter, "2900", "1.5", "200", "300"});
    auto transcript = testkit::runPass(keys);
    ASSERT_TRUE(transcript.ranOutOfKeys);
    const auto& screen = transcript.final;
    EXPECT_EQ(textAt(screen, 6, 5, c.row6.size()), c.row6);
    if (c.row7.empty()) {
        EXPECT_EQ(testkit::shownRow(screen, 7), "");
    } else {
        // The item of the second row starts at column 25, under the "1)" of row 6, which is 20
        // characters after column 5.
        EXPECT_EQ(textAt(screen, 7, 1, 24), std::string(24, ' '));
        EXPECT_EQ(testkit::shownRow(screen, 7).substr(24), c.row7);
    }
    EXPECT_EQ(testkit::cursorOf(screen), std::make_pair(c.typingRow, c.typingColumn));
    EXPECT_TRUE(testkit::colourAt(screen, 6, 5, 0, 7));
}

std::string caseName(const MenuCase& c) {
    return "d" + testnames::ofText(c.diameter) + "_w" + testnames::ofText(c.weight);
}
void PrintTo(const MenuCase& c, std::ostream* out) { *out << caseName(c); }

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuScreen,
    testing::Values(
        MenuCase{".224", "55", "SELECT BULLET TYPE  1) Blitz  2) SP  3) FMJ  4) FMJBT  5) Spitzer",
                 "6) SBT  7) HPBT  8) Other  #", 7, 53},
        MenuCase{".308", "150", "SELECT BULLET TYPE  1) SBT  2) Spitzer  3) FMJBT  4) HPBT Match  5) RN",
                 "6) Flat Nose  7) Mag-Tip  8) Other    #", 7, 64},
        MenuCase{".224", "56", "SELECT BULLET TYPE  1) HP  2) SP  3) HPBT  4) Semi-Spitzer  5) Other  #", "", 6, 76},
        MenuCase{".224", "500", "SELECT BULLET TYPE  1) HP  2) SP  3) HPBT  4) Semi-Spitzer  5) Other  #", "", 6, 76},
        MenuCase{".284", "150", "SELECT BULLET TYPE  1) HPBT Match  2) Other    #", "", 6, 53},
        MenuCase{".308", "190", "SELECT BULLET TYPE  1) HPBT Match  2) Other    #", "", 6, 53}),
    testnames::ByCaseName());

// Written out again, not taken from the code under test, so that a change of the text there shows
// up here. It has 73 characters with its leading blank, which puts the cursor at column 74.
constexpr std::string_view fallbackPrompt =
    " BALISTIC COEFFICIENT OF YOUR BULLET IS NOT IN PROGRAM - PLEASE FURNISH >";

TEST(FallbackPrompt, BlanksBothMenuRowsAndAsksFromColumnOne) {
    // At 55 grains the menu takes two rows and 8 is its "Other", so both rows hold text that has
    // to go before the prompt.
    auto keys = testkit::typedLines({"x", "55", ".224", "2900", "1.5", "200", "300", "8"});
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    // The prompt's 73 characters and 7 blanks make the whole row. askForCoefficient blanks only
    // columns 5 to 79; column 80 is empty because the menu had a filler blank there.
    EXPECT_EQ(testkit::rowAt(screen, 6), std::string(fallbackPrompt) + std::string(7, ' '));
    EXPECT_EQ(testkit::rowAt(screen, 7), std::string(80, ' '));
    EXPECT_EQ(testkit::cursorOf(screen), std::make_pair(6, 74));
    // Rows 1 to 4 keep the entries; the menu's typed number has gone with the menu.
    EXPECT_EQ(textAt(screen, 2, 10, 23), "BULLET WEIGHT    55  Gr");
}

// Straight to the prompt when no entry matches the weight, and for every number without a row.
TEST(FallbackPrompt, FollowsEveryBulletWithoutACoefficientRow) {
    // The first script is one answer shorter: 52.5 has no entry, so no menu asks for a number. The
    // others answer the menu with "Other", with a type that has no row at that weight, with a
    // fraction and with a negative number.
    const std::vector<std::vector<int>> scripts = {
        testkit::typedLines({"x", "52.5", ".224", "2900", "1.5", "200", "300"}),
        testkit::typedLines({"x", "105", ".243", "2900", "1.5", "200", "300", "2"}),
        testkit::typedLines({"x", "40", ".224", "2900", "1.5", "200", "300", "3"}),
        testkit::typedLines({"x", "65", ".243", "2900", "1.5", "200", "300", "1"}),
        testkit::typedLines({"x", "150", ".308", "2900", "1.5", "200", "300", "1.5"}),
        testkit::typedLines({"x", "150", ".308", "2900", "1.5", "200", "300", "-2"}),
    };
    for (const auto& keys : scripts) {
        auto transcript = testkit::runPass(keys);
        EXPECT_TRUE(transcript.ranOutOfKeys);
        EXPECT_EQ(textAt(transcript.final, 6, 1, fallbackPrompt.size()), fallbackPrompt);
        EXPECT_EQ(testkit::cursorOf(transcript.final), std::make_pair(6, 74));
    }
}

TEST(FallbackPrompt, CatalogueCoefficientSkipsThePrompt) {
    // Type 1 at 40 grains has a row, so the next question comes with the menu still on row 6, not
    // blanked for the prompt.
    auto keys = testkit::typedLines({"x", "40", ".224", "2900", "1.5", "200", "300", "1"});
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    EXPECT_EQ(textAt(screen, 6, 5, 18), "SELECT BULLET TYPE");
    EXPECT_FALSE(testkit::screenShows(screen, "BALISTIC"));
    EXPECT_TRUE(testkit::screenShows(screen, "Do you need a printed Ammo Box Data Insert (Y/N) ? "));
}

struct CoefficientEntryCase {
    std::string_view typed;
    std::string_view message; // empty when accepted
};

class CoefficientEntry : public testing::TestWithParam<CoefficientEntryCase> {};

TEST_P(CoefficientEntry, AcceptsOnlyValuesAboveZeroAndBelowOne) {
    const CoefficientEntryCase& c = GetParam();
    // 52.5 grains has no entry, so the value typed last goes straight to the coefficient prompt.
    auto keys = testkit::typedLines({"x", "52.5", ".224", "2900", "1.5", "200", "300", c.typed});
    auto transcript = testkit::runPass(keys);
    const auto& screen = transcript.final;
    // An accepted value leads on to the question about the insert, where the keys run out. A
    // refused one ends the pass without asking for another key, hence the opposite expectation
    // below.
    if (c.message.empty()) {
        EXPECT_TRUE(transcript.ranOutOfKeys);
        EXPECT_TRUE(testkit::screenShows(screen, "Ammo Box Data Insert"));
        return;
    }
    EXPECT_FALSE(transcript.ranOutOfKeys);
    EXPECT_EQ(textAt(screen, 10, 1, 9 + c.message.size()), std::string(9, ' ') + std::string(c.message));
    // Checks the colour of the first and last character of the message. One of 45 characters
    // starts at column 10 and ends at 54.
    EXPECT_TRUE(testkit::colourAt(screen, 10, 10, 2, 7));
    EXPECT_TRUE(testkit::colourAt(screen, 10, 9 + static_cast<int>(c.message.size()), 2, 7));
    // The prompt and the typed value stay; the colours are back to black on white.
    EXPECT_EQ(textAt(screen, 6, 1, fallbackPrompt.size() + c.typed.size()),
              std::string(fallbackPrompt) + std::string(c.typed));
    EXPECT_EQ(textAt(screen, 11, 1, 1), "@");
    EXPECT_TRUE(testkit::colourAt(screen, 11, 1, 0, 7));
    EXPECT_FALSE(testkit::screenShows(screen, "Ammo Box"));
}

std::string caseName(const CoefficientEntryCase& c) { return "typed_" + testnames::ofText(c.typed); }
void PrintTo(const CoefficientEntryCase& c, std::ostream* out) { *out << caseName(c); }

// 1 and 0 are the limits themselves and both are refused. 0 and -.4 pass the first check, being
// less than one, and are stopped by the second; an empty answer ends as 0 does.
INSTANTIATE_TEST_SUITE_P(
    Values, CoefficientEntry,
    testing::Values(CoefficientEntryCase{"0.99", ""}, CoefficientEntryCase{".25", ""},
                    CoefficientEntryCase{"1", "WHERE IS THE DECIMAL POINT? COEFFICIENT MUST BE LESS THAN ONE."},
                    CoefficientEntryCase{"25", "WHERE IS THE DECIMAL POINT? COEFFICIENT MUST BE LESS THAN ONE."},
                    CoefficientEntryCase{"0", "SORRY, COEFFICIENT MUST BE GREATER THAN ZERO."},
                    CoefficientEntryCase{"", "SORRY, COEFFICIENT MUST BE GREATER THAN ZERO."},
                    CoefficientEntryCase{"-.4", "SORRY, COEFFICIENT MUST BE GREATER THAN ZERO."}),
    testnames::ByCaseName());

// Up at the type menu and at the coefficient prompt brings back what each took on the pass before;
// a coefficient the checks refused (1.5, 0) never takes the place of the one accepted before it.
TEST(MenuAndPromptRecall, UpBringsBackTheLastAcceptedNumber) {
    using namespace keys;
    const std::vector<int> upEnter = {up, enter};
    const std::vector<int> entries = testkit::typedLines({"30-06", "150", ".308", "2900", "1.5", "200", "300"});
    struct Case {
        const char* name;
        std::vector<int> secondPass; // after the entries; ends at "Another bullet"
    };
    const Case cases[] = {
        {"coefficient 1.5 refused", testkit::typedLines({"8", "1.5"})},
        {"coefficient 0 refused", testkit::typedLines({"8", "0"})},
        {"coefficient blank refused", testkit::typedLines({"8", ""})},
        {"menu number with no row, coefficient refused", testkit::typedLines({"9", "25"})},
    };
    for (const Case& c : cases) {
        // Types 8 and .4 within the same run, so what Up brings back later does not depend on what
        // an earlier test left behind.
        const std::vector<int> firstPass = testkit::typed("N") + entries + testkit::typedLines({"8", ".4", "N", "Y"});
        // Up and Enter once at the type menu and once at the coefficient prompt.
        const std::vector<int> thirdPass = entries + upEnter + upEnter;
        auto recalled = testkit::runProgram(firstPass + entries + c.secondPass + testkit::typed("Y") + thirdPass);
        // The same run with the third pass typed in full. In the last case Up brings back 9 where
        // this run types 8; neither has a row and the prompt blanks the menu, so the screens still
        // agree.
        auto typedOut = testkit::runProgram(firstPass + entries + c.secondPass + testkit::typed("Y") + entries +
                                            testkit::typedLines({"8", ".4"}));
        ASSERT_TRUE(recalled.ranOutOfKeys) << c.name;
        // Reaching this question shows that the recalled coefficient passed the checks; 1.5 or 0
        // would have been refused again.
        EXPECT_TRUE(testkit::screenShows(recalled.final, "Ammo Box Data Insert")) << c.name;
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(testkit::rowAt(recalled.final, row), testkit::rowAt(typedOut.final, row)) << c.name << " row " << row;
        EXPECT_EQ(recalled.bells, 0) << c.name;
    }
}

// The menu number of the last pass comes back whatever it was, also one the menu does not list:
// any number is the menu's answer.
TEST(MenuAndPromptRecall, TheMenuBringsBackANumberItDoesNotList) {
    using namespace keys;
    const std::vector<int> entries = testkit::typedLines({"30-06", "150", ".308", "2900", "1.5", "200", "300"});
    // Ends on Up without Enter, so that the recalled number can be read in the menu before the
    // prompt blanks it.
    auto transcript = testkit::runProgram(testkit::typed("N") + entries + testkit::typedLines({"9", ".4", "N", "Y"}) +
                                          entries + std::vector<int>{up});
    ASSERT_TRUE(transcript.ranOutOfKeys);
    // The menu for 0.308 inch and 150 grains has 139 characters, 63 of them on row 7, so the
    // number starts at column 64. The blank after it shows that nothing more than the 9 came back.
    EXPECT_EQ(textAt(transcript.final, 7, 64, 2), "9 ");
    EXPECT_EQ(testkit::cursorOf(transcript.final), std::make_pair(7, 65));
}

} // namespace
