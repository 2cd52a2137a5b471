/*
 * Decides which current desktop item each recorded icon now stands for, settling the surest
 * evidence first. Records and items are grouped by label; within a group, equal counts pair in
 * order, otherwise shared shell values pair first and whatever remains is aligned in order at the
 * least total squared distance. Records without a label come last and can only keep their old
 * index. What one step takes is closed to the later ones, so no item goes to two records.
 */
#include "icons/identity.h"

#include <algorithm>
#include <limits>
#include <map>

namespace zibber {
namespace {

// An item whose place cannot be read is as far as can be from every record,
// so that it is chosen only when nothing nearer is left.
constexpr double kUnknownDistance = 1e18;

double distance(const point& a, const std::optional<point>& b) {
    if (!b) return kUnknownDistance;
    // Left squared, since only comparisons and sums use it; working in double keeps far-apart
    // coordinates from overflowing an integer.
    const double dx = static_cast<double>(a.X) - b->X, dy = static_cast<double>(a.Y) - b->Y;
    return dx * dx + dy * dy;
}

// Pairs `shorter` of the two sequences wholly with part of `longer`, keeping
// both orders, at the least total cost(longer index, shorter index). Answers,
// for each element of `shorter`, the index into `longer` it takes.
std::vector<std::size_t> alignInOrder(std::size_t longer, std::size_t shorter,
                                      const std::function<double(std::size_t, std::size_t)>& cost) {
    // Infinity marks the impossible cells, where more of `shorter` would have to be paired than
    // `longer` has so far.
    constexpr double never = std::numeric_limits<double>::infinity();
    // best[a][b]: the first b of `shorter` paired within the first a of `longer`.
    std::vector<std::vector<double>> best(longer + 1, std::vector<double>(shorter + 1, never));
    for (std::size_t a = 0; a <= longer; ++a) best[a][0] = 0;
    for (std::size_t a = 1; a <= longer; ++a) {
        for (std::size_t b = 1; b <= std::min(a, shorter); ++b) {
            best[a][b] = std::min(best[a - 1][b], best[a - 1][b - 1] + cost(a - 1, b - 1));
        }
    }
    std::vector<std::size_t> taken(shorter);
    // Walks the table back from its last cell. Where a equals b the cell above is infinite, so the
    // pair is taken and a cannot run out before b. With `longer` at 0, 10 and 20 along a line and
    // one `shorter` at 19, the costs 361, 81 and 1 make the column 361, 81, 1; 1 differs from 81,
    // so index 2 is taken. On a tie the later element is left out.
    for (std::size_t a = longer, b = shorter; b > 0; --a) {
        if (best[a][b] == best[a - 1][b]) continue;  // element a-1 of `longer` left out
        taken[b - 1] = a - 1;
        --b;
    }
    return taken;
}

}  // namespace

std::vector<std::int64_t> matchIcons(std::span<const recordedIcon> records,
                                     std::span<const std::u16string> labelsNow,
                                     const std::function<std::optional<point>(std::int64_t)>& positionNow,
                                     const std::function<std::intptr_t(std::int64_t)>& paramNow) {
    std::vector<std::int64_t> match(records.size(), -1);
    std::vector<bool> claimed(labelsNow.size(), false);

    // Records and items of each known label, each in order of occurrence.
    std::map<std::u16string_view, std::vector<std::size_t>> recordsOf, itemsOf;
    std::vector<std::size_t> order(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].idx < records[b].idx; });
    for (std::size_t k : order) {
        if (!records[k].label.empty()) recordsOf[records[k].label].push_back(k);
    }
    for (std::size_t i = 0; i < labelsNow.size(); ++i) {
        // Items whose label no record bears are not grouped; only the last pass, which goes by
        // index, can still claim one.
        if (!labelsNow[i].empty() && recordsOf.count(labelsNow[i])) itemsOf[labelsNow[i]].push_back(i);
    }

    for (const auto& group : recordsOf) {
        const std::vector<std::size_t>& recs = group.second;
        auto found = itemsOf.find(group.first);
        if (found == itemsOf.end()) continue;
        const std::vector<std::size_t>& items = found->second;
        // Both arguments are places within this label's group, translated here to the record's and
        // the item's own index.
        auto pair = [&](std::size_t r, std::size_t i) {
            match[recs[r]] = static_cast<std::int64_t>(items[i]);
            claimed[items[i]] = true;
        };
        // Equal counts are paired by order alone, without calling either callback.
        if (recs.size() == items.size()) {
            for (std::size_t n = 0; n < recs.size(); ++n) pair(n, n);
            continue;
        }
        // Records and items of one shell value are the same item.
        std::vector<std::size_t> restRecs, restItems;
        std::vector<bool> itemTaken(items.size(), false);
        const bool anyParam =
            std::any_of(recs.begin(), recs.end(), [&](std::size_t r) { return records[r].param != 0; });
        std::vector<std::intptr_t> paramOf(items.size(), 0);
        if (anyParam) {
            for (std::size_t i = 0; i < items.size(); ++i) paramOf[i] = paramNow(static_cast<std::int64_t>(items[i]));
        }
        for (std::size_t r = 0; r < recs.size(); ++r) {
            const std::intptr_t p = records[recs[r]].param;
            std::size_t same = items.size();
            // A zero value means it was not read, so it matches nothing. Items already taken are
            // skipped, so two records of one value cannot share an item.
            for (std::size_t i = 0; p != 0 && i < items.size() && same == items.size(); ++i) {
                if (!itemTaken[i] && paramOf[i] == p) same = i;
            }
            if (same < items.size()) {
                itemTaken[same] = true;
                pair(r, same);
            } else {
                restRecs.push_back(r);
            }
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!itemTaken[i]) restItems.push_back(i);
        }
        // Records left over here keep -1, and items left over stay unclaimed.
        if (restRecs.empty() || restItems.empty()) continue;
        if (restRecs.size() == restItems.size()) {
            for (std::size_t n = 0; n < restRecs.size(); ++n) pair(restRecs[n], restItems[n]);
            continue;
        }
        // Each place is read once beforehand, because the alignment asks for the same item's cost
        // many times.
        std::vector<std::optional<point>> placeOf(restItems.size());
        for (std::size_t i = 0; i < restItems.size(); ++i) {
            placeOf[i] = positionNow(static_cast<std::int64_t>(items[restItems[i]]));
        }
        auto cost = [&](std::size_t r, std::size_t i) { return distance(records[recs[restRecs[r]]].at, placeOf[i]); };
        // The longer side must come first, so the two branches swap the arguments of cost. With
        // three records and two items, one record keeps -1; with two records and three items, one
        // item stays unclaimed.
        if (restRecs.size() > restItems.size()) {
            const auto taken = alignInOrder(restRecs.size(), restItems.size(), [&](std::size_t a, std::size_t b) {
                return cost(a, b);
            });
            for (std::size_t i = 0; i < restItems.size(); ++i) pair(restRecs[taken[i]], restItems[i]);
        } else {
            const auto taken = alignInOrder(restItems.size(), restRecs.size(), [&](std::size_t a, std::size_t b) {
                return cost(b, a);
            });
            for (std::size_t r = 0; r < restRecs.size(); ++r) pair(restRecs[r], restItems[taken[r]]);
        }
    }

    // Runs after the label groups so that a labelled record's claim wins. Going by old index, the
    // first of two unlabelled records with the same index gets the item.
    for (std::size_t k : order) {
        const recordedIcon& rec = records[k];
        if (!rec.label.empty() || rec.idx < 0) continue;
        const auto at = static_cast<std::size_t>(rec.idx);
        if (at >= labelsNow.size() || claimed[at]) continue;
        if (rec.placeKnown) {
            const std::optional<point> place = positionNow(rec.idx);
            // The place must agree exactly, and one that cannot be read counts as a mismatch: a
            // record put at (100, 40) does not take an item now at (100, 41).
            if (!place || place->X != rec.at.X || place->Y != rec.at.Y) continue;
        }
        claimed[at] = true;
        match[k] = rec.idx;
    }
    return match;
}

}  // namespace zibber
