// Three-way merge of favorites collections by item id. Look-ups go through sorted vectors
// and reused scratch arrays: a save merges 10,000 records in a few milliseconds.
#include "FavRecords.h"
#include "FavMerge.h"

#include "Exception.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

using favrecords::TRecord;

namespace {

// An item is its id and, for the rare repeated id, which occurrence of it.
using TKey = std::uint64_t;
constexpr std::size_t None = static_cast<std::size_t>(-1);

// Keys sort as their ids do, negative ids first.
TKey KeyOf(std::int32_t id, std::uint32_t occurrence) {
    return (std::uint64_t{static_cast<std::uint32_t>(id) ^ 0x80000000u} << 32) | occurrence;
}

// Indices sorted by key, found by binary search.
class TKeyIndex {
public:
    // Entries already in key order (and index order within a key) are taken as they are.
    void Assign(std::vector<std::pair<TKey, std::size_t>> entries, bool sorted = false) {
        FEntries = std::move(entries);
        if (!sorted)
            std::sort(FEntries.begin(), FEntries.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
    }
    std::size_t Find(TKey key) const {
        const auto it = std::lower_bound(FEntries.begin(), FEntries.end(),
                                         std::make_pair(key, std::size_t{0}));
        return it != FEntries.end() && it->first == key ? it->second : None;
    }
    bool HasId(std::int32_t id) const {
        const auto it = std::lower_bound(FEntries.begin(), FEntries.end(),
                                         std::make_pair(KeyOf(id, 0), std::size_t{0}));
        return it != FEntries.end() && (it->first >> 32) == (KeyOf(id, 0) >> 32);
    }

    // (key, index) in key order.
    const std::vector<std::pair<TKey, std::size_t>>& Entries() const noexcept { return FEntries; }

private:
    std::vector<std::pair<TKey, std::size_t>> FEntries;
};

// One writer's records, found by key and by parent.
struct TSide {
    std::vector<TRecord> Records;
    std::vector<TKey> Keys;
    TKeyIndex Index;
    std::vector<std::size_t> ByParent; // indices by parent, then position

    explicit TSide(const TStringList& items) {
        Records.reserve(static_cast<std::size_t>(items.Count()));
        for (const std::string& line : items)
            Records.emplace_back(std::string_view(line));
        Reindex();
    }
    void Reindex() {
        const std::size_t n = Records.size();
        // Packed 64-bit keys sort much faster than indices into the records.
        const auto pack = [](std::int32_t hi, std::uint32_t lo) {
            return (std::uint64_t{static_cast<std::uint32_t>(hi) ^ 0x80000000u} << 32) | lo;
        };
        std::vector<std::uint64_t> byId(n);
        for (std::size_t i = 0; i < n; ++i)
            byId[i] = pack(Records[i].Id(), static_cast<std::uint32_t>(i));
        std::sort(byId.begin(), byId.end());
        Keys.assign(n, 0);
        std::vector<std::pair<TKey, std::size_t>> entries;
        entries.reserve(n);
        std::uint32_t occurrence = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = static_cast<std::uint32_t>(byId[k]);
            const std::int32_t id = Records[i].Id();
            occurrence = k > 0 && (byId[k - 1] >> 32) == (byId[k] >> 32) ? occurrence + 1 : 0;
            Keys[i] = KeyOf(id, occurrence);
            entries.emplace_back(Keys[i], i);
        }
        Index.Assign(std::move(entries), true); // byId is in key order
        // By parent, then position, then list order.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> places(n);
        for (std::size_t i = 0; i < n; ++i)
            places[i] = {pack(Records[i].Parent(), static_cast<std::uint32_t>(Records[i].Position()) ^
                                                       0x80000000u),
                         static_cast<std::uint32_t>(i)};
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        ByParent.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            ByParent[k] = places[k].second;
    }
    const TRecord* Find(TKey key) const {
        const std::size_t i = Index.Find(key);
        return i == None ? nullptr : &Records[i];
    }
    // The children of parent in position order: a range of ByParent.
    std::pair<const std::size_t*, const std::size_t*> Children(std::int32_t parent) const {
        const auto [from, to] = std::equal_range(
            ByParent.begin(), ByParent.end(), parent,
            [&](auto x, auto y) { return ParentOf(x) < ParentOf(y); });
        return {ByParent.data() + (from - ByParent.begin()), ByParent.data() + (to - ByParent.begin())};
    }
    std::int32_t MaxId() const {
        std::int32_t top = 0;
        for (const TRecord& r : Records)
            top = std::max(top, r.Id());
        return top;
    }

private:
    std::int32_t ParentOf(std::size_t i) const { return Records[i].Parent(); }
    static std::int32_t ParentOf(std::int32_t parent) { return parent; }
};

// Gives mine's new ids fresh numbers above every id and LastID of both sides, when theirs
// issued ids too, noting each in `moved` (old, new); returns the merged LastID.
std::int32_t SeparateNewIds(const TSide& base, TSide& mine, const TSide& theirs,
                            std::int32_t baseLastID, std::int32_t mineLastID,
                            std::int32_t theirsLastID,
                            std::vector<std::pair<std::int32_t, std::int32_t>>& renumbered) {
    const std::int32_t lastID = std::max(mineLastID, theirsLastID);
    const bool theirsAdded = std::any_of(theirs.Keys.begin(), theirs.Keys.end(),
                                         [&](TKey k) { return base.Index.Find(k) == None; });
    std::vector<std::int32_t> fresh;
    for (std::size_t i = 0; i < mine.Records.size(); ++i)
        if (base.Index.Find(mine.Keys[i]) == None && !base.Index.HasId(mine.Records[i].Id()))
            fresh.push_back(mine.Records[i].Id());
    if (!theirsAdded || fresh.empty())
        return lastID;
    std::sort(fresh.begin(), fresh.end());
    fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());

    const std::int64_t top =
        std::max({std::int64_t{lastID}, std::int64_t{baseLastID}, std::int64_t{mine.MaxId()},
                  std::int64_t{theirs.MaxId()}});
    if (top + static_cast<std::int64_t>(fresh.size()) > std::numeric_limits<std::int32_t>::max())
        throw Exception("No item ids are left to merge the favorites with");
    const auto moved = [&](std::int32_t id) -> std::int64_t {
        const auto it = std::lower_bound(fresh.begin(), fresh.end(), id);
        return it != fresh.end() && *it == id ? top + 1 + (it - fresh.begin()) : -1;
    };
    for (std::size_t i = 0; i < mine.Records.size(); ++i) {
        TRecord& r = mine.Records[i];
        if (const std::int64_t up = moved(r.Parent()); up >= 0)
            r.SetParent(static_cast<std::int32_t>(up));
        if (base.Index.Find(mine.Keys[i]) == None)
            if (const std::int64_t id = moved(r.Id()); id >= 0)
                r.SetField(3, std::to_string(id));
    }
    mine.Reindex();
    for (std::size_t k = 0; k < fresh.size(); ++k)
        renumbered.emplace_back(fresh[k], static_cast<std::int32_t>(top + 1 + static_cast<std::int64_t>(k)));
    return static_cast<std::int32_t>(top + static_cast<std::int64_t>(fresh.size()));
}

// Where a merged record's parent came from.
struct TOrigin {
    bool ParentFromMine = false; // its parent is a move made in mine
    bool ParentMoved = false;    // its parent differs from the base
};

// Works out each parent's order of children in the merge. The scratch arrays are indexed by
// merged record and put back after each parent.
class TOrderMerge {
public:
    explicit TOrderMerge(const std::vector<TRecord>& records)
        : FRecords(records), FSlot(records.size(), None), FMark(records.size(), 0) {}

    // The merged indices of a side's children of parent, in that side's order: those that
    // the merge also put under parent. merged[i] is where the side's record i went (None
    // when nowhere).
    std::vector<std::size_t> SideOrder(const TSide& side, const std::vector<std::size_t>& merged,
                                       std::int32_t parent) const {
        std::vector<std::size_t> order;
        const auto [from, to] = side.Children(parent);
        for (const std::size_t* i = from; i != to; ++i)
            if (const std::size_t at = merged[*i]; at != None && FRecords[at].Parent() == parent)
                order.push_back(at);
        return order;
    }

    // One parent's children in merged order: the order of the side that reordered them
    // (mine's when both or neither did), the other side's further items each after its
    // predecessor there, then any child neither side had there (a revived or rescued group).
    std::vector<std::size_t> Order(const std::vector<std::size_t>& children,
                                   const std::vector<std::size_t>& mine,
                                   const std::vector<std::size_t>& theirs,
                                   const std::vector<std::size_t>& base) {
        const bool takeTheirs = Reordered(theirs, base) && !Reordered(mine, base);
        const std::vector<std::size_t>& primary = takeTheirs ? theirs : mine;
        const std::vector<std::size_t>& other = takeTheirs ? mine : theirs;
        for (std::size_t s = 0; s < primary.size(); ++s)
            FSlot[primary[s]] = s;
        // Each further item goes after the last primary item met before it: its anchor slot
        // (None for the front).
        std::vector<std::pair<std::size_t, std::size_t>> extras;
        std::size_t anchor = None;
        for (const std::size_t i : other) {
            if (FSlot[i] != None)
                anchor = FSlot[i];
            else if (Mark(i))
                extras.emplace_back(anchor, i);
        }
        std::vector<std::size_t> result;
        result.reserve(children.size());
        auto extra = extras.begin();
        const auto flush = [&](std::size_t slot) {
            for (; extra != extras.end() && extra->first == slot; ++extra)
                result.push_back(extra->second);
        };
        std::stable_sort(extras.begin(), extras.end(), [](const auto& a, const auto& b) {
            return a.first + 1 < b.first + 1; // None, the front, first
        });
        flush(None);
        for (std::size_t s = 0; s < primary.size(); ++s) {
            result.push_back(primary[s]);
            flush(s);
        }
        std::vector<std::size_t> rest;
        for (const std::size_t i : children)
            if (FSlot[i] == None && !FMark[i])
                rest.push_back(i);
        std::stable_sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) {
            return FRecords[a].Position() < FRecords[b].Position();
        });
        result.insert(result.end(), rest.begin(), rest.end());
        for (const std::size_t i : primary)
            FSlot[i] = None;
        for (const auto& [slot, i] : extras)
            FMark[i] = 0;
        return result;
    }

private:
    // Marks i; false when it was marked already.
    bool Mark(std::size_t i) {
        if (FMark[i])
            return false;
        FMark[i] = 1;
        return true;
    }

    // True when the side put the items it shares with the base into another order.
    bool Reordered(const std::vector<std::size_t>& side, const std::vector<std::size_t>& base) {
        for (const std::size_t i : side)
            FMark[i] |= 2;
        for (const std::size_t i : base)
            FMark[i] |= 4;
        std::size_t k = 0; // walks base's shared items along side's
        bool reordered = false;
        for (const std::size_t i : side) {
            if (!(FMark[i] & 4))
                continue;
            while (!(FMark[base[k]] & 2))
                ++k;
            reordered = reordered || base[k] != i;
            ++k;
        }
        for (const std::size_t i : side)
            FMark[i] = 0;
        for (const std::size_t i : base)
            FMark[i] = 0;
        return reordered;
    }

    const std::vector<TRecord>& FRecords;
    std::vector<std::size_t> FSlot;  // slot in the primary order, or None
    std::vector<unsigned char> FMark;
};

} // namespace

TMergeOutcome MergeFavorites(const TFavoriteItems& base, const TFavoriteItems& mine,
                             const TFavoriteItems& theirs, TFavoriteItems& into,
                             TClashWinner winner) {
    const TSide b(base.Items());
    TSide m(mine.Items());
    const TSide t(theirs.Items());
    TMergeOutcome outcome;
    const std::int32_t lastID = SeparateNewIds(b, m, t, base.LastID(), mine.LastID(),
                                               theirs.LastID(), outcome.Renumbered);

    std::vector<TRecord> records; // the merge
    std::vector<TOrigin> origins; // of each of its records
    records.reserve(m.Records.size() + t.Records.size());
    origins.reserve(records.capacity());
    // Where each side's records went in the merge.
    std::vector<std::size_t> baseAt(b.Records.size(), None), mineAt(m.Records.size(), None),
        theirsAt(t.Records.size(), None);
    const auto take = [&](std::size_t bi, const TRecord& record, bool moved, bool byMine) {
        if (bi != None && baseAt[bi] == None)
            baseAt[bi] = records.size();
        records.push_back(record);
        origins.push_back({moved && byMine, moved});
        return records.size() - 1;
    };
    // Items one side deleted: the base's index and the surviving side's record and its
    // index array.
    struct TDeleted {
        std::size_t Base;
        const TRecord* Record;
        std::vector<std::size_t>* SideAt;
        std::size_t SideIndex;
    };
    std::vector<TDeleted> deleted;

    // The keys of the three sides in one sorted walk.
    const auto& me = m.Index.Entries();
    const auto& te = t.Index.Entries();
    const auto& be = b.Index.Entries();
    for (std::size_t x = 0, y = 0, z = 0; x < me.size() || y < te.size();) {
        const TKey key = x == me.size()   ? te[y].first
                         : y == te.size() ? me[x].first
                                          : std::min(me[x].first, te[y].first);
        while (z < be.size() && be[z].first < key)
            ++z;
        const std::size_t bi = z < be.size() && be[z].first == key ? be[z].second : None;
        const std::size_t mi = x < me.size() && me[x].first == key ? me[x++].second : None;
        const std::size_t ti = y < te.size() && te[y].first == key ? te[y++].second : None;
        const TRecord* br = bi == None ? nullptr : &b.Records[bi];
        const TRecord* mr = mi == None ? nullptr : &m.Records[mi];
        const TRecord* tr = ti == None ? nullptr : &t.Records[ti];

        if (!br) { // new on one side, or (a repeated id only) on both
            if (mr)
                mineAt[mi] = take(bi, *mr, true, true);
            if (tr && !(mr && *mr == *tr))
                theirsAt[ti] = take(bi, *tr, true, false);
            continue;
        }
        if (!mr || !tr) { // one side deleted it; the other's change, if any, gives way
            const TRecord& kept = mr ? *mr : *tr;
            if (kept != *br) {
                ++outcome.Conflicts;
                outcome.MineDropped = outcome.MineDropped || mr;
                outcome.Clashes.push_back({mr ? TMergeClash::TheirsDeleted : TMergeClash::MineDeleted,
                                           br->Id(), TRecordField::Parent, {}, std::string(kept.Text())});
            }
            deleted.push_back({bi, &kept, mr ? &mineAt : &theirsAt, mr ? mi : ti});
            continue;
        }
        std::size_t at;
        if (*mr == *tr || *tr == *br) {
            at = take(bi, *mr, mr->Field(0) != br->Field(0), true);
        } else if (*mr == *br) {
            at = take(bi, *tr, tr->Field(0) != br->Field(0), false);
        } else { // both changed it: field by field, mine's where both changed the same field
            TRecord record = *mr;
            for (int k = 0; k < TRecord::Fields; ++k) {
                const std::string_view bf = br->Field(k), mf = mr->Field(k), tf = tr->Field(k);
                if (mf == bf && tf != bf)
                    record.SetField(k, tf);
                else if (mf != bf && tf != bf && mf != tf && k != 1) { // positions: below
                    ++outcome.Conflicts;
                    const bool theirsWin = winner == TClashWinner::Theirs;
                    outcome.Clashes.push_back({TMergeClash::BothChanged, br->Id(), static_cast<TRecordField>(k),
                                               std::string(theirsWin ? tf : mf),
                                               std::string(theirsWin ? mf : tf)});
                    if (theirsWin)
                        record.SetField(k, tf);
                }
            }
            at = take(bi, record, record.Field(0) != br->Field(0), mr->Field(0) != br->Field(0));
        }
        mineAt[mi] = theirsAt[ti] = at;
    }

    // A deleted group that still has members (new ones, put there by the other side) stays,
    // and with it the groups above it.
    std::unordered_set<std::int32_t> deletedGroups;
    for (const TDeleted& d : deleted)
        if (d.Record->Type() == fitGroup && d.Record->Id() != 0)
            deletedGroups.insert(d.Record->Id());
    std::unordered_set<std::int32_t> needed;
    for (const TRecord& record : records)
        if (deletedGroups.count(record.Parent()))
            needed.insert(record.Parent());
    std::vector<bool> revived(deleted.size(), false);
    for (bool again = !needed.empty(); again;) {
        again = false;
        for (std::size_t i = 0; i < deleted.size(); ++i) {
            const TDeleted& d = deleted[i];
            if (revived[i] || d.Record->Type() != fitGroup || !needed.count(d.Record->Id()))
                continue;
            if (deletedGroups.count(d.Record->Parent()))
                needed.insert(d.Record->Parent());
            (*d.SideAt)[d.SideIndex] = take(d.Base, *d.Record, false, false);
            revived[i] = again = true;
        }
    }

    // Moves on both sides can make two groups each other's parent; one that mine moved (or
    // else any moved one) goes to the top level so that neither is lost. Loops already in
    // the base stay as they were.
    favrecords::BreakParentLoops(records, [&](const std::vector<std::size_t>& loop) {
        std::size_t chosen = records.size();
        for (const std::size_t i : loop) {
            if (origins[i].ParentFromMine)
                return i;
            if (origins[i].ParentMoved && chosen == records.size())
                chosen = i;
        }
        return chosen;
    });

    std::vector<std::size_t> byParent(records.size());
    std::iota(byParent.begin(), byParent.end(), std::size_t{0});
    std::stable_sort(byParent.begin(), byParent.end(), [&](std::size_t x, std::size_t y) {
        return records[x].Parent() < records[y].Parent();
    });
    TOrderMerge orders(records);
    for (std::size_t from = 0; from < byParent.size();) {
        const std::int32_t parent = records[byParent[from]].Parent();
        std::size_t to = from;
        while (to < byParent.size() && records[byParent[to]].Parent() == parent)
            ++to;
        const std::vector<std::size_t> children(byParent.begin() + static_cast<std::ptrdiff_t>(from),
                                                byParent.begin() + static_cast<std::ptrdiff_t>(to));
        favrecords::Renumber(records, orders.Order(children, orders.SideOrder(m, mineAt, parent),
                                                   orders.SideOrder(t, theirsAt, parent),
                                                   orders.SideOrder(b, baseAt, parent)));
        from = to;
    }

    // Written in parent and position order, as a query leaves the list.
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const TRecord &a = records[x], &c = records[y];
        if (a.Parent() != c.Parent())
            return a.Parent() < c.Parent();
        if (a.Position() != c.Position())
            return a.Position() < c.Position();
        return CompareText(a.Text(), c.Text()) < 0;
    });
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (const std::size_t i : order)
        lines.emplace_back(records[i].Text());
    into.Items().Lines() = std::move(lines);
    into.SetLastID(lastID);
    return outcome;
}
