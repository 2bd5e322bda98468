#include "ties/ranking.h"

#include <algorithm>
#include <span>
#include <vector>

#include "ties/rules.h"

namespace ties {

std::optional<TieGroup> findTieGroup(const EntryTable& table, std::size_t& scanStart) {
    std::span<const Entry> entries = entriesOf(table);
    std::size_t count = entries.size();
    for (;;) {
        if (count <= scanStart + 1) return std::nullopt;
        std::size_t tied = scanStart + 1;
        while (tied < count &&
               !(entries[tied].rank == entries[tied - 1].rank && entries[tied].decidedBy < criterionCount))
            ++tied;
        if (tied == count) return std::nullopt;
        TieGroup group;
        group.first = tied - 1;
        group.end = tied + 1;
        while (group.end < count && entries[group.end].rank == entries[group.first].rank) ++group.end;
        scanStart = group.first;
        group.criterion = entries[group.first].decidedBy + 1;
        if (group.criterion <= criterionCount) return group;
        // The group's first entry has been through every criterion already.
        if (group.end == count) return std::nullopt;
        scanStart = group.end;
    }
}

bool blockHasTie(const EntryTable& table) {
    std::size_t scanStart = 0;
    return findTieGroup(table, scanStart).has_value();
}

// How the group is placed. An entry's new rank is the group's rank plus the number of entries of
// the group with a better score (greater under "h", smaller otherwise; an equal score is not
// better), so the ranks are counted per score, not per entry: entriesWithScore holds how many
// entries have each score (every entry without a typed score counts as the order's `unscored`),
// betterThan how many have a better one. The group is then put in rank order without sorting the
// whole of it, which in a huge tie is nearly all unscored: the entries with another score are copied
// out and stable-sorted by new rank, so that equal ranks keep their table order; the unscored close
// up in their own order; the scored entries that rank before them go in front and the rest after.
// That is the order a stable sort of the group by new rank gives, as no other score shares the
// unscored entries' rank.
void resolveGroup(EntryTable& table, const TieGroup& group, int criterion, const EnteredScores& scores) {
    resolveGroup(table, group, criterion, scoreOrderOf(criterion), scores);
}

void resolveGroup(EntryTable& table, const TieGroup& group, int criterion, const ScoreOrder& order,
                  const EnteredScores& scores) {
    std::span<Entry> entries = entriesOf(table).subspan(group.first, group.end - group.first);
    const int unscored = order.unscored;
    std::map<int, std::size_t> entriesWithScore;
    entriesWithScore[unscored] += entries.size() - scores.size();
    for (const auto& [entry, score] : scores) ++entriesWithScore[score];
    std::map<int, std::size_t> betterThan;
    std::size_t better = 0;
    auto count = [&](int score, std::size_t entriesOfScore) {
        betterThan[score] = better;
        better += entriesOfScore;
    };
    if (order.higherIsBetter)
        for (auto at = entriesWithScore.rbegin(); at != entriesWithScore.rend(); ++at) count(at->first, at->second);
    else
        for (const auto& [score, entriesOfScore] : entriesWithScore) count(score, entriesOfScore);
    const std::size_t betterThanUnscored = betterThan[unscored];
    int groupRank = entries.front().rank;
    for (Entry& entry : entries) {
        entry.decidedBy = static_cast<std::uint8_t>(criterion);
        entry.score = static_cast<std::int16_t>(unscored);
        setRank(entry, groupRank + static_cast<int>(betterThanUnscored));
    }
    std::vector<Entry> scored;
    for (const auto& [entry, score] : scores) {
        if (score == unscored) continue;
        Entry moved = table.slots[entry];
        moved.score = score;
        setRank(moved, groupRank + static_cast<int>(betterThan[score]));
        scored.push_back(moved);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Entry& left, const Entry& right) { return left.rank < right.rank; });
    std::size_t stay = 0;
    auto nextScored = scores.begin();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        while (nextScored != scores.end() && nextScored->first < group.first + at) ++nextScored;
        bool movesAway = nextScored != scores.end() && nextScored->first == group.first + at && nextScored->second != unscored;
        if (!movesAway) entries[stay++] = entries[at];
    }
    std::size_t before = static_cast<std::size_t>(
        std::partition_point(scored.begin(), scored.end(), [&](const Entry& entry) { return entry.rank < groupRank + static_cast<int>(betterThanUnscored); }) -
        scored.begin());
    std::copy_backward(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(stay),
                       entries.begin() + static_cast<std::ptrdiff_t>(before + stay));
    std::copy(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(before), entries.begin());
    std::copy(scored.begin() + static_cast<std::ptrdiff_t>(before), scored.end(),
              entries.begin() + static_cast<std::ptrdiff_t>(before + stay));
}

} // namespace ties
