/*
 * Checks how tie groups are found and how a group is re-ranked from typed scores, on tables built
 * from text lines. tableOf makes a table from the lines, resolveGroup changes it in place or
 * findTieGroup searches it, and linesOf turns the entries back into text, so that one comparison
 * covers both rank and order. The criteria and criterionCount are globals that no test restores,
 * so a test that depends on them sets them before its call.
 */
#include "ties/ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ties/results.h"
#include "ties/rules.h"

using namespace ties;

namespace {

EntryTable tableOf(const std::vector<std::string>& lines) {
    EntryTable table;
    for (const std::string& line : lines) addEntry(table, line);
    return table;
}

std::vector<std::string> linesOf(const EntryTable& table) {
    std::vector<std::string> lines;
    for (const Entry& entry : entriesOf(table)) lines.push_back(lineText(table, entry));
    return lines;
}

struct ResolveCase {
    const char* name;
    char direction;
    std::vector<int> scores;          // entered for "  3 e0", "  3 e1", ...
    std::vector<std::string> result;  // the lines afterwards, in their new order
};

// GoogleTest finds this overload by argument type and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const ResolveCase& example, std::ostream* out) { *out << example.name; }

// Under 'h', scores 5, 7, 9, 7 have 3, 1, 0 and 1 better ones, so from rank 3 the entries get 6,
// 4, 3 and 4, and the two with 7 keep their table order.
const ResolveCase resolveCases[] = {
    {"NineSevenSevenFiveHighBest", 'h', {9, 7, 7, 5}, {"  3 e0", "  4 e1", "  4 e2", "  6 e3"}},
    {"HighBestReorders", 'h', {5, 7, 9, 7}, {"  3 e2", "  4 e1", "  4 e3", "  6 e0"}},
    {"LowBestReorders", 'l', {5, 7, 9, 7}, {"  3 e0", "  4 e1", "  4 e3", "  6 e2"}},
    {"NoScoresNothingMoves", 'h', {0, 0, 0}, {"  3 e0", "  3 e1", "  3 e2"}},
    {"NegativeScores", 'h', {-1, -17, 0}, {"  3 e2", "  4 e0", "  5 e1"}},
    {"ACapitalHIsLowBest", 'H', {1, 2}, {"  3 e0", "  4 e1"}},
};

class ResolveGroupByScore : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveGroupByScore, RanksByScoreAndKeepsOrderAmongEquals) {
    const ResolveCase& example = GetParam();
    criteria[1] = {example.direction, "Score ___"};
    criterionCount = 1;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < example.scores.size(); ++at) lines.push_back("  3 e" + std::to_string(at));
    EntryTable table = tableOf(lines);
    EnteredScores scores;
    // A 0 is stored like any other score here; it falls into the same count as entries that have
    // none.
    for (std::size_t at = 0; at < example.scores.size(); ++at)
        scores[at] = static_cast<std::int16_t>(example.scores[at]);
    resolveGroup(table, {0, table.count, 1}, 1, scores);
    EXPECT_EQ(linesOf(table), example.result);
    for (const Entry& entry : entriesOf(table)) {
        EXPECT_EQ(entry.decidedBy, 1);
        std::string text = lineText(table, entry);
        // The number after the e is the entry's place before the move, so its score can be looked
        // up wherever it now stands.
        int member = std::stoi(text.substr(text.find('e') + 1));
        EXPECT_EQ(entry.score, example.scores[static_cast<std::size_t>(member)]) << text;
        EXPECT_EQ(entry.rank, readRankField(text)) << text;
    }
}

// The case name becomes part of the test's name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveGroupByScore, ::testing::ValuesIn(resolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& test) { return std::string(test.param.name); });

// The order is data: a kind of criterion under which an entry without a score counts as the worst
// needs no other code. Typed: e1 5, e3 -3; e0 and e2 without a score.
TEST(ResolveGroup, TakesTheOrderOfAKindOfCriterionAsData) {
    struct OrderCase {
        const char* name;
        ScoreOrder order;
        std::vector<std::string> result;
    };
    // With unscored as 0 and high best, 5 has none better, the two unscored one and -3 three:
    // ranks 3, 4, 4, 6. The worst values are the ends of the 16-bit range, since the unscored
    // value is also stored as the entry's score.
    const OrderCase cases[] = {
        {"high best, unscored as 0", {true, 0}, {"  3 e1", "  4 e0", "  4 e2", "  6 e3"}},
        {"low best, unscored as 0", {false, 0}, {"  3 e3", "  4 e0", "  4 e2", "  6 e1"}},
        {"high best, unscored worst", {true, -32768}, {"  3 e1", "  4 e3", "  5 e0", "  5 e2"}},
        {"low best, unscored worst", {false, 32767}, {"  3 e3", "  4 e1", "  5 e0", "  5 e2"}},
    };
    for (const OrderCase& example : cases) {
        criterionCount = 1;
        EntryTable table = tableOf({"  3 e0", "  3 e1", "  3 e2", "  3 e3"});
        resolveGroup(table, {0, table.count, 1}, 1, example.order, {{1, 5}, {3, -3}});
        EXPECT_EQ(linesOf(table), example.result) << example.name;
    }
}

TEST(ResolveGroup, OnlyTheGroupIsTouched) {
    criteria[1] = {'h', "x"};
    criterionCount = 1;
    EntryTable table = tableOf({"  1 a", "  2 b", "  2 c", "  4 d"});
    // The score keys are places in the whole table, not offsets into the group: 1 is b and 2 is c.
    resolveGroup(table, {1, 3, 1}, 1, {{1, 1}, {2, 2}});
    EXPECT_EQ(linesOf(table), (std::vector<std::string>{"  1 a", "  2 c", "  3 b", "  4 d"}));
    EXPECT_EQ(table.slots[0].decidedBy, 0);
    EXPECT_EQ(table.slots[3].decidedBy, 0);
}

struct Found {
    std::size_t first, end;
    int criterion;
    bool operator==(const Found&) const = default;
};

// The table is const, so nothing marks a group as done; without the step to its end the search
// would return the same group forever.
std::vector<Found> groupsFrom(const EntryTable& table, std::size_t scanStart) {
    std::vector<Found> found;
    // Each group as "a" leaves it: the search goes on after it.
    while (auto group = findTieGroup(table, scanStart)) {
        found.push_back({group->first, group->end, group->criterion});
        scanStart = group->end;
    }
    return found;
}

TEST(FindTieGroup, GroupsOfEqualRank) {
    criterionCount = 2;
    EntryTable table = tableOf({"  1 a", "  2 b", "  2 c", "  2 d", "  5 e", "  6 f", "  6 g", "end"});
    EXPECT_EQ(groupsFrom(table, 0), (std::vector<Found>{{1, 4, 1}, {5, 7, 1}}));
}

// An entry's decidedBy is the last criterion it went through. With 1 there and two criteria the
// dialog starts at 2; once decidedBy reaches criterionCount, equal ranks no longer count as a tie.
TEST(FindTieGroup, EqualScoresStayTiedUntilTheLastCriterion) {
    EntryTable table = tableOf({"  4 a", "  4 b"});
    for (Entry& entry : entriesOf(table)) entry.decidedBy = 1;
    criterionCount = 2;
    EXPECT_EQ(groupsFrom(table, 0), (std::vector<Found>{{0, 2, 2}}));
    criterionCount = 1;
    EXPECT_TRUE(groupsFrom(table, 0).empty());
    for (Entry& entry : entriesOf(table)) entry.decidedBy = 2;
    criterionCount = 2;
    EXPECT_TRUE(groupsFrom(table, 0).empty());
}

TEST(FindTieGroup, NoCriteriaNoTies) {
    criterionCount = 0;
    EntryTable table = tableOf({"  4 a", "  4 b"});
    EXPECT_FALSE(blockHasTie(table));
    criterionCount = 1;
    EXPECT_TRUE(blockHasTie(table));
    EXPECT_FALSE(blockHasTie(tableOf({})));
    EXPECT_FALSE(blockHasTie(tableOf({"  4 a"})));
}

TEST(FindTieGroup, ATieOfAnySizeIsOneGroup) {
    criterionCount = 1;
    for (std::size_t size : {20u, 21u, 25u, 1000u}) {
        std::vector<std::string> lines(size, "  1 x");
        // A line of another rank after the tie makes the group end there and not at the end of the
        // table.
        lines.push_back("end");
        EntryTable table = tableOf(lines);
        EXPECT_EQ(groupsFrom(table, 0), (std::vector<Found>{{0, size, 1}})) << size;
    }
}

TEST(ResolveGroup, AHugeTieWithAFewScoresTypedMovesOnlyThose) {
    criteria[1] = {'h', "S ___"};
    criterionCount = 1;
    std::vector<std::string> lines;
    for (int member = 0; member < 3000; ++member) lines.push_back("998 m" + std::to_string(member));
    EntryTable table = tableOf(lines);
    // Better than -5 are the 9, both 5s and 2996 zeroes (2995 untyped and the typed one of m40),
    // so m20 gets 998 + 2999 = 3997.
    resolveGroup(table, {0, table.count, 1}, 1, {{10, 5}, {20, -5}, {30, 5}, {40, 0}, {2999, 9}});
    std::vector<std::string> result = linesOf(table);
    ASSERT_EQ(result.size(), 3000u);
    EXPECT_EQ(result[0], "998 m2999");
    EXPECT_EQ(result[1], "999 m10");
    EXPECT_EQ(result[2], "999 m30");
    // The 2996 with 0, their order kept, all ranked after the three better ones.
    std::vector<std::string> zeroes;
    // m2999 is left out by the loop's bound, as it moved to the front.
    for (int member = 0; member < 2999; ++member)
        if (member != 10 && member != 20 && member != 30) zeroes.push_back("1001 m" + std::to_string(member));
    EXPECT_EQ(std::vector<std::string>(result.begin() + 3, result.end() - 1), zeroes);
    EXPECT_EQ(result.back(), "3997 m20");
    EXPECT_EQ(table.slots[1].score, 5);
    // Place 5 holds m2, behind the three better entries and m0 and m1; though nothing was typed
    // for it, it is marked as decided.
    EXPECT_EQ(table.slots[5].score, 0);
    EXPECT_EQ(table.slots[5].decidedBy, 1);
}

TEST(FindTieGroup, AGroupWhoseFirstEntryIsDoneIsPassedOver) {
    criterionCount = 1;
    EntryTable table = tableOf({"  1 a", "  1 b", "  1 c", "  3 d", "  3 e"});
    // The pair a, b is skipped because b is done. The pair b, c matches through c, but b would
    // need criterion 2 of 1, so the search resumes at d.
    table.slots[0].decidedBy = 1;
    table.slots[1].decidedBy = 1;
    // c is tied to b, but the group starts at b, which has been through criterion 1.
    EXPECT_EQ(groupsFrom(table, 0), (std::vector<Found>{{3, 5, 1}}));
}

} // namespace
