/*
 * Keeps the favorites as '|'-separated records (parent, position, type, id, path, alias) in one
 * TStringList and answers questions about a group's children through FRuns. FRuns indexes runs of
 * equal parent in the sorted list and is rebuilt only when the list's generation moves on. An add
 * first calls MakeRoom, which renumbers the parent's children around the slot the new type takes,
 * then appends a record with an id above GreatestId; Issued records that id so the next add skips
 * a rescan. Moves, swaps and renames rewrite the first record equal to the given text, ignoring
 * case. TRunLookup and TItemIndex answer that lookup quickly while records are rewritten one by
 * one.
 */
#include "FavoriteItems.h"

#include "ComponentStream.h"

#include "Exception.h"
#include "Paths.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

constexpr char Sep = '|';

// How many characters field 1 (the position) has. A plain loop, as records are short.
std::size_t PositionWidth(std::string_view record) noexcept {
    std::size_t i = 0;
    while (i < record.size() && record[i] != Sep)
        ++i;
    // With no separator the first loop stops at the end, start becomes size + 1 and the width is
    // 0. For "000000005|012|3|…" the loops stop at 9 and 13, so the width is 3.
    const std::size_t start = ++i;
    while (i < record.size() && record[i] != Sep)
        ++i;
    return start > record.size() ? 0 : i - start;
}

// Fields 0 to 3 as TRecordView gives them, found in one pass.
std::array<std::string_view, 4> NumberFields(std::string_view record) noexcept {
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::string_view& field : fields) {
        // Once the last separator is passed, start lies beyond the end and the remaining fields
        // stay empty views: "5|001" gives "5", "001", "", "".
        if (start > record.size())
            break;
        std::size_t end = start;
        while (end < record.size() && record[end] != Sep)
            ++end;
        field = record.substr(start, end - start);
        start = end + 1;
    }
    return fields;
}

// Everything from the separator in front of field 2 on: what travels with an item when its
// parent and position change.
std::string_view FromTypeField(std::string_view record) noexcept {
    const std::size_t first = record.find(Sep);
    const std::size_t second =
        first == std::string_view::npos ? first : record.find(Sep, first + 1);
    // The result keeps its leading separator, so it can be appended straight after a new parent
    // and position. A record with fewer than two separators gives an empty view.
    return second == std::string_view::npos ? std::string_view() : record.substr(second);
}

// FNV-1a over the upper-cased bytes: equal ignoring case gives equal hashes.
std::uint64_t FoldedHash(std::string_view s) noexcept {
    std::uint64_t h = 1469598103934665603ull;
    for (const char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Only ASCII a to z is folded; every other byte is hashed unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - ('a' - 'A'));
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// Answers "first record equal to this text, ignoring case" inside one run of the item list
// while the run's records are being rewritten.
class TRunLookup {
public:
    // FHashes[i - first] keeps each record's current hash, so Replace can find and remove the old
    // multimap entry without rehashing the old text.
    TRunLookup(const std::vector<std::string>& lines, int first, int last) : FLines(lines) {
        FHashes.reserve(static_cast<std::size_t>(last - first));
        FByHash.reserve(static_cast<std::size_t>(last - first));
        FFirst = first;
        for (int i = first; i < last; ++i) {
            const std::uint64_t h = FoldedHash(lines[static_cast<std::size_t>(i)]);
            FHashes.push_back(h);
            FByHash.emplace(h, i);
        }
    }

    // Index of the first record equal to text ignoring case, or -1.
    int First(std::string_view text) const {
        int best = -1;
        // Records sharing a hash are filtered by SameText. The multimap keeps no index order
        // within a hash, so the smallest matching index is tracked explicitly.
        const auto [from, to] = FByHash.equal_range(FoldedHash(text));
        for (auto it = from; it != to; ++it)
            if ((best == -1 || it->second < best) &&
                SameText(FLines[static_cast<std::size_t>(it->second)], text))
                best = it->second;
        return best;
    }

    // Record at index is about to become text.
    void Replace(int index, std::string_view text) {
        std::uint64_t& h = FHashes[static_cast<std::size_t>(index - FFirst)];
        const std::uint64_t nh = FoldedHash(text);
        if (nh == h)
            return;
        auto [from, to] = FByHash.equal_range(h);
        for (auto it = from; it != to; ++it)
            if (it->second == index) {
                FByHash.erase(it);
                break;
            }
        h = nh;
        FByHash.emplace(nh, index);
    }

private:
    // Held by reference: the list must outlive the lookup and must not gain or lose records while
    // it is used.
    const std::vector<std::string>& FLines;
    int FFirst = 0;
    std::vector<std::uint64_t> FHashes;
    std::unordered_multimap<std::uint64_t, int> FByHash;
};

// Renumbers a record in place. A position field of three characters takes the three digits
// in place of its own; a wider field, or a position above 999, is replaced whole, so that a
// group of more than 999 members keeps its numbers whole.
void WritePosition(std::string& record, int position) {
    const std::string digits = IntToStrLen(position, 3);
    const std::size_t bar = record.find(Sep);
    // A record with no separator has no position field and is left unchanged.
    if (bar == std::string::npos)
        return;
    const std::size_t end = record.find(Sep, bar + 1);
    // Example: position 1000 yields four digits, replaces a three-character field whole and
    // lengthens the record. A four-character field such as "1000" is likewise replaced whole by a
    // shorter number.
    if (end != std::string::npos && (digits.size() > 3 || end - bar - 1 > 3)) {
        record.replace(bar + 1, end - bar - 1, digits);
        return;
    }
    // Three digits into a three-character field, or a record whose field 1 runs to the end:
    // overwrite character by character, never past the record's end.
    for (std::size_t k = 0; k < 3 && bar + 1 + k < record.size(); ++k)
        record[bar + 1 + k] = digits[k];
}

} // namespace

TFavoriteItems::TFavoriteItems() = default;
TFavoriteItems::~TFavoriteItems() = default;

void TFavoriteItems::Assign(const TFavoriteItems& source) {
    FItems.Assign(source.FItems);
    FLastID = source.FLastID;
}

TFavoriteItems::TParentRun TFavoriteItems::FindChildren(std::int32_t parentId, bool ids) {
    // Sorting brings each parent's records together, since the parent field leads every record.
    FItems.Sort();
    // When the runs are current the rebuild below is skipped, so an id scan that is still wanted
    // is done on its own.
    if (ids && FRunsGeneration == FItems.Generation() && FIdsGeneration != FItems.Generation())
        GreatestId();
    if (FRunsGeneration != FItems.Generation()) {
        const std::vector<std::string>& lines = std::as_const(FItems).Lines();
        const int n = static_cast<int>(lines.size());
        FRuns.clear();
        // After a sort the records' texts lie scattered in memory: ask for them ahead.
        std::vector<std::int32_t> parents(lines.size());
        std::vector<std::size_t> widths(lines.size());
        // For an add, the same pass finds the greatest id; a query reads no more than it needs.
        std::int32_t greatestId = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + PrefetchDistance < lines.size())
                Prefetch(lines[i + PrefetchDistance].data());
            // Splitting four fields costs more than reading the parent alone, so it is done only
            // when the id is wanted as well.
            if (ids) {
                const std::array<std::string_view, 4> fields = NumberFields(lines[i]);
                parents[i] = FieldInt(fields[0]);
                widths[i] = fields[1].size();
                greatestId = std::max(greatestId, FieldInt(fields[3]));
            } else {
                parents[i] = GetIntPart(lines[i], 0, Sep);
                widths[i] = PositionWidth(lines[i]);
            }
        }
        if (ids) {
            FGreatestRecordId = greatestId;
            FIdsGeneration = FItems.Generation();
        }
        // Groups consecutive equal parents: parents 1,1,2,2,2 give runs {1,0,2} and {2,2,5}. A run
        // is wide when any of its position fields is longer than three characters.
        for (int i = 0; i < n;) {
            const std::int32_t parent = parents[static_cast<std::size_t>(i)];
            bool wide = widths[static_cast<std::size_t>(i)] > 3;
            int j = i + 1;
            for (; j < n && parents[static_cast<std::size_t>(j)] == parent; ++j)
                wide = wide || widths[static_cast<std::size_t>(j)] > 3;
            FRuns.push_back({parent, i, j, wide});
            i = j;
        }
        // Malformed parent fields can split a parent's records; only its first run counts.
        std::stable_sort(FRuns.begin(), FRuns.end(), [](const TParentRun& a, const TParentRun& b) {
            return a.Parent < b.Parent;
        });
        FRuns.erase(std::unique(FRuns.begin(), FRuns.end(),
                                [](const TParentRun& a, const TParentRun& b) {
                                    return a.Parent == b.Parent;
                                }),
                    FRuns.end());
        FRunsGeneration = FItems.Generation();
    }
    const auto it =
        std::lower_bound(FRuns.begin(), FRuns.end(), parentId,
                         [](const TParentRun& run, std::int32_t id) { return run.Parent < id; });
    if (it == FRuns.end() || it->Parent != parentId)
        return {parentId, 0, 0};
    return *it;
}

int TFavoriteItems::MakeRoom(int itemType, int parentId) {
    // The pass that indexes the parents learns the greatest id for the add as well.
    FindChildren(parentId, true);
    // The children as they were before renumbering (GetSubItems' list is not refilled below).
    const std::vector<std::string>& children = std::as_const(GetSubItems(parentId)).Lines();
    // The list was sorted by the call above, so this run comes from the cached FRuns.
    const TParentRun run = FindChildren(parentId);
    const int n = static_cast<int>(children.size());

    // Only positions change below: an id scan made before stays true.
    const bool idsKnown = FIdsGeneration == FItems.Generation();
    int result = -1;
    if (n > 0) {
        // Equal records sort together, so the first record equal to a child lies in the run.
        TRunLookup lookup(std::as_const(FItems).Lines(), run.First, run.Last);
        // Children before the first one of a greater type keep position i; from that child on each
        // moves up by one. With child types 0,0,3,4 and itemType 2 the positions become 0,1,3,4
        // and the result is 2. Equal types stay in front of the new item.
        for (int i = 0; i < n; ++i) {
            const std::string& child = children[static_cast<std::size_t>(i)];
            int position = i;
            if (TRecordView(child).Type() > itemType) {
                if (result == -1)
                    result = i;
                position = i + 1;
            }
            // children is a copy held in FSubItems, so it stays unchanged while FItems records are
            // rewritten below.
            const int index = lookup.First(child);
            std::string record = FItems.Get(index);
            WritePosition(record, position);
            // Replace must come before Put: the lookup reads the current texts of the lines and
            // keeps its hashes in step with them.
            lookup.Replace(index, record);
            FItems.Put(index, std::move(record));
        }
    }
    // The Puts advanced the generation, but no id changed, so the earlier scan is marked current
    // again.
    if (idsKnown)
        FIdsGeneration = FItems.Generation();
    // When no child has a greater type the new item goes at the end, at position n.
    return result == -1 ? n : result;
}

int TFavoriteItems::AddItem(int itemType, int parentId, const std::string& path,
                            const std::string& alias) {
    const int result = MakeRoom(itemType, parentId);
    // Ids are issued above every id in use, not only above LastID, so a record holding a larger id
    // never gets a duplicate.
    FLastID = GreatestId() + 1;
    // Builds parent(9)|position(3)|type|id|path|alias, the layout that NumberFields and
    // FromTypeField read.
    std::string record = IntToStrLen(parentId, 9);
    record.reserve(record.size() + path.size() + alias.size() + 20);
    record += Sep;
    record += IntToStrLen(result, 3);
    record += Sep;
    record += std::to_string(itemType);
    record += Sep;
    record += std::to_string(FLastID);
    record += Sep;
    record += path;
    record += Sep;
    record += alias;
    FItems.Add(std::move(record));
    Issued();
    return result;
}

int TFavoriteItems::MoveItem(const std::string& record, int parentId) {
    // Deleting first keeps the record out of the children that MakeRoom renumbers. Within the same
    // parent it is placed afresh, and an old parent keeps its gap.
    FItems.Delete(FItems.IndexOf(record));
    const int position = MakeRoom(TRecordView(record).Type(), parentId);
    std::string moved = IntToStrLen(parentId, 9);
    moved += Sep;
    moved += IntToStrLen(position, 3);
    moved += FromTypeField(record);
    FItems.Add(std::move(moved));
    return position;
}

TAddRequest TAddRequest::FromLines(const TStringList& lines) {
    TAddRequest request;
    // A failed parse leaves ItemType at -1, and the same happens for the text "-1". Either way
    // nothing more is read.
    if (!TryStrToInt(lines.Get(0), request.ItemType))
        request.ItemType = -1;
    if (request.ItemType == -1)
        return request;
    request.Alias = lines.Get(1);
    if (request.ItemType != fitGroup)
        request.Path = lines.Get(2);
    else
        request.Files.assign(lines.Lines().begin() + 2, lines.Lines().end());
    return request;
}

TStringList TAddRequest::Lines() const {
    TStringList lines{std::to_string(ItemType), Alias};
    // Written in the order FromLines reads: the type, then the alias, then the path or the group's
    // files.
    if (ItemType != fitGroup)
        lines.Add(Path);
    for (const std::string& file : Files)
        lines.Add(file);
    return lines;
}

int TFavoriteItems::AddItems(int& parentId, const TAddRequest& request) {
    const std::int32_t itemType = request.ItemType;
    Assert(itemType != -1, "Error in adding items (ItemType Error)", std::string(FavUtilsUnitName));

    const std::string path = itemType != fitGroup ? request.Path : std::string();
    const int position = AddItem(itemType, parentId, path, request.Alias);

    if (itemType == fitGroup) {
        // AddItem issued the group's id as FLastID, and the members are filed under it. The caller
        // gets it back through parentId.
        parentId = FLastID;
        const std::string prefix = IntToStrLen(parentId, 9) + Sep;
        // By type code, then by full name, ignoring letter case.
        TStringList members;
        for (const std::string& file : request.Files)
            members.Add(std::to_string(GetFileItemType(file)) + Sep + file);
        members.Sort();
        const std::vector<std::string>& files = std::as_const(members).Lines();
        for (std::size_t i = 0; i < files.size(); ++i) {
            ++FLastID;
            const std::string fileName = GetPart(files[i], 1, Sep);
            // Members take positions 0 onward in sorted order and the ids that follow the group's.
            // The path is the full name and the alias is the bare file name.
            FItems.Add(prefix + IntToStrLen(static_cast<std::int32_t>(i), 3) + Sep +
                       GetPart(files[i], 0, Sep) + Sep + std::to_string(FLastID) + Sep + fileName +
                       Sep + ExtractFileName(fileName));
        }
        // Moves the cached greatest id past the member ids as well.
        Issued();
    }
    return position;
}

std::string TFavoriteItems::ChangeAlias(const std::string& record, const std::string& alias) {
    const int index = FItems.IndexOf(record);
    // The alias is everything after the last separator. A record with no separator is replaced by
    // the alias alone.
    const std::size_t bar = record.rfind(Sep);
    std::string changed =
        (bar == std::string::npos ? std::string() : record.substr(0, bar + 1)) + alias;
    FItems.Put(index, changed);
    return changed;
}

std::string TFavoriteItems::ChangeFileName(const std::string& record, const std::string& path) {
    const int index = FItems.IndexOf(record);
    std::string changed = RecordWithPath(record, path);
    FItems.Put(index, changed);
    return changed;
}

std::string TFavoriteItems::GetItem(int index) const {
    return FItems.Get(index);
}

void TFavoriteItems::SetItem(int index, const std::string& record) {
    FItems.Put(index, record);
}

void TFavoriteItems::SetItems(const TStringList& items) {
    FItems.Assign(items);
}

TStringList& TFavoriteItems::GetSubItems(int parentId) {
    const std::span<const std::string> children = SubItemsView(parentId);
    // Copied so that the result survives later changes to FItems; MakeRoom relies on this.
    FSubItems.Lines().assign(children.begin(), children.end());
    return FSubItems;
}

std::span<const std::string> TFavoriteItems::SubItemsView(int parentId) {
    const TParentRun run = FindChildren(parentId);
    const std::span<const std::string> children =
        std::span<const std::string>(std::as_const(FItems).Lines())
            .subspan(static_cast<std::size_t>(run.First),
                     static_cast<std::size_t>(run.Last - run.First));
    // When every position has three characters, the run's text order is already position order:
    // all the records in it share the same parent prefix.
    if (!run.WidePositions)
        return children;
    // Position 1000 sorts between 100 and 101 as text: such a group is put in order apart.
    FOrderedRun.assign(children.begin(), children.end());
    std::stable_sort(FOrderedRun.begin(), FOrderedRun.end(),
                     [](const std::string& a, const std::string& b) {
                         return TRecordView(a).Position() < TRecordView(b).Position();
                     });
    return FOrderedRun;
}

std::vector<std::string_view> TFavoriteItems::ChildrenInOrder(std::int32_t parentId) {
    // Views of the item list itself: unlike SubItemsView's, they survive the next call.
    const TParentRun run = FindChildren(parentId);
    const std::vector<std::string>& lines = std::as_const(FItems).Lines();
    // The views point at FItems' own strings, so they stay valid until a record is changed, added
    // or removed.
    std::vector<std::string_view> children(lines.begin() + run.First, lines.begin() + run.Last);
    if (run.WidePositions)
        std::stable_sort(children.begin(), children.end(), [](std::string_view a, std::string_view b) {
            return TRecordView(a).Position() < TRecordView(b).Position();
        });
    return children;
}

TStringList& TFavoriteItems::GetSubGroups(int parentId) {
    const std::vector<std::string>& children = std::as_const(GetSubItems(parentId)).Lines();
    std::vector<std::string>& groups = FSubGroups.Lines();
    groups.clear();
    for (const std::string& child : children)
        if (TRecordView(child).Type() == fitGroup)
            groups.push_back(child);
    return FSubGroups;
}

TStringList& TFavoriteItems::GetOnlyItems() {
    FItems.Sort();
    const std::vector<std::string>& lines = std::as_const(FItems).Lines();
    // Projects, packages, units, files, folders: each block in list order.
    constexpr int Kinds = fitFolder + 1;
    // A counting sort on the type code: records whose type is outside 0 to fitFolder are marked -1
    // and left out.
    std::vector<std::int8_t> kinds(lines.size());
    std::size_t offsets[Kinds + 1] = {};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int32_t t = TRecordView(lines[i]).Type();
        kinds[i] = (t >= 0 && t < Kinds) ? static_cast<std::int8_t>(t) : std::int8_t{-1};
        if (kinds[i] >= 0)
            ++offsets[kinds[i] + 1];
    }
    // Counts are stored one slot up, so the prefix sums make offsets[k] the start of kind k.
    // Counts 2, 0, 3 give offsets 0, 2, 2, 5.
    for (int k = 1; k <= Kinds; ++k)
        offsets[k] += offsets[k - 1];
    // Every slot is overwritten; keeping the old strings reuses their buffers.
    std::vector<std::string>& result = FOnlyItems.Lines();
    result.resize(offsets[Kinds]);
    bool widePositions = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // This is checked over every record, including those left out, so one wide position
        // anywhere triggers the numeric sort.
        widePositions = widePositions || TRecordView(lines[i]).Field(TRecordField::Position).size() > 3;
        if (kinds[i] >= 0)
            result[offsets[kinds[i]]++] = lines[i];
    }
    if (widePositions) {
        // Some group has more than 999 members: within each kind, by parent, then position
        // as a number.
        const auto before = [](const std::string& a, const std::string& b) {
            const std::int32_t pa = TRecordView(a).Parent(), pb = TRecordView(b).Parent();
            return pa != pb ? pa < pb : TRecordView(a).Position() < TRecordView(b).Position();
        };
        for (int k = 0; k < Kinds; ++k)
            std::stable_sort(result.begin() + static_cast<std::ptrdiff_t>(k == 0 ? 0 : offsets[k - 1]),
                             result.begin() + static_cast<std::ptrdiff_t>(offsets[k]), before);
    }
    return FOnlyItems;
}

std::int32_t TFavoriteItems::GreatestId() const {
    if (FIdsGeneration != FItems.Generation()) {
        std::int32_t greatest = 0;
        // Const method: the scan result goes into mutable fields and is reused until the list's
        // generation changes.
        for (const std::string& record : FItems)
            greatest = std::max(greatest, TRecordView(record).Id());
        FGreatestRecordId = greatest;
        FIdsGeneration = FItems.Generation();
    }
    // A LastID below a stored record id cannot lead to that id being reused.
    return std::max(FLastID, FGreatestRecordId);
}

void TFavoriteItems::Issued() noexcept {
    // LastID is the greatest id now, the records added included.
    FGreatestRecordId = FLastID;
    FIdsGeneration = FItems.Generation();
}

const std::string* TFavoriteItems::FindItem(std::int32_t id) const {
    // A linear scan: the returned pointer points into FItems and is invalid after the list
    // changes.
    for (const std::string& record : FItems)
        if (TRecordView(record).Id() == id)
            return &record;
    return nullptr;
}

bool TFavoriteItems::HasSubItems(const std::string& record) const {
    if (TRecordView(record).Type() != fitGroup)
        return false;
    const std::int32_t id = TRecordView(record).Id();
    // A linear scan of the parent fields, not of FRuns, so this const method neither sorts nor
    // reads a stale index.
    for (const std::string& line : FItems)
        if (TRecordView(line).Parent() == id)
            return true;
    return false;
}

void TFavoriteItems::ExchangeItems(std::string& a, std::string& b) {
    const int indexA = FItems.IndexOf(a);
    const int indexB = FItems.IndexOf(b);
    // Both must exist before either is written.
    FItems.Get(indexA);
    FItems.Get(indexB);

    auto place = [](const std::string& r) {
        const TRecordView view(r);
        std::string s(view.Field(TRecordField::Parent));
        s += Sep;
        s += view.Field(TRecordField::Position);
        return s;
    };
    // newA keeps a's parent and position and takes b's type, id, path and alias, so each item ends
    // up in the other's place.
    std::string newA = place(a);
    newA += FromTypeField(b);
    std::string newB = place(b);
    newB += FromTypeField(a);
    FItems.Put(indexA, newA);
    FItems.Put(indexB, newB);
    // The caller's strings are updated so they can find the rewritten records again.
    a = std::move(newA);
    b = std::move(newB);
}

TItemIndex::TItemIndex(const TStringList& items) : FItems(items) {
    FEntries.reserve(static_cast<std::size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i)
        FEntries.push_back({TRecordView(items[i]).Id(), i});
    // Entries are ordered by id and then by index, so the first matching entry within an id is the
    // lowest index.
    std::sort(FEntries.begin(), FEntries.end());
}

int TItemIndex::First(std::string_view record) const {
    // Texts equal ignoring case hold the same digits, so they carry the same id.
    const std::int32_t id = TRecordView(record).Id();
    // Searching with index 0 lands on the first entry with this id. The scan stops when the id
    // changes, so the cost grows with the records sharing the id.
    for (auto it = std::lower_bound(FEntries.begin(), FEntries.end(), TEntry{id, 0});
         it != FEntries.end() && it->Id == id; ++it)
        if (SameText(FItems[it->Index], record))
            return it->Index;
    return -1;
}

void TItemIndex::Replace(int index, std::string_view record) {
    const std::int32_t old = TRecordView(FItems[index]).Id();
    const std::int32_t id = TRecordView(record).Id();
    // Same id: the entry (id, index) is still right.
    if (id == old)
        return;
    // The exact entry (old, index) exists, so lower_bound finds it. The new entry is inserted
    // where the order stays sorted.
    FEntries.erase(std::lower_bound(FEntries.begin(), FEntries.end(), TEntry{old, index}));
    FEntries.insert(std::lower_bound(FEntries.begin(), FEntries.end(), TEntry{id, index}),
                    TEntry{id, index});
}

std::string TFavoriteItems::GetSection() const {
    return "\\Favorites";
}

std::int32_t TSaveReport::StoredId(std::int32_t id) const {
    // Renumbered must be ordered by its first member for this binary search. An id that was not
    // renumbered comes back as it is.
    const auto it = std::lower_bound(Renumbered.begin(), Renumbered.end(), id,
                                     [](const auto& pair, std::int32_t key) { return pair.first < key; });
    return it != Renumbered.end() && it->first == id ? it->second : id;
}
