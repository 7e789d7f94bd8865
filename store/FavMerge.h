// The three-way merge of two writers' changes by item id.
#pragma once

#include "FavoriteItems.h"

#include <cstdint>
#include <utility>
#include <vector>

struct TMergeOutcome {
    int Conflicts = 0;        // a field both changed, or an item one changed and one deleted
    bool MineDropped = false; // a change of `mine` gave way to a deletion in `theirs`
    std::vector<TMergeClash> Clashes; // one per conflict, in id order
    // Ids `mine` issued that the merge gave other numbers, as (old, new), by old id.
    std::vector<std::pair<std::int32_t, std::int32_t>> Renumbered;
};

// Which side's value a field that both sides changed keeps.
enum class TClashWinner { Mine, Theirs };

// Merges by item id what `mine` and `theirs` each changed since `base` into `into` (which may
// be `mine`). `mine` is the later writer: its value wins where both changed the same field
// (unless `winner` says Theirs), and its ids issued since the base move above both LastIDs
// when both sides issued ids. A deletion removes the item unless the other side put new
// members into that group. Positions within each parent are made unique keeping both sides'
// order.
TMergeOutcome MergeFavorites(const TFavoriteItems& base, const TFavoriteItems& mine,
                             const TFavoriteItems& theirs, TFavoriteItems& into,
                             TClashWinner winner = TClashWinner::Mine);
