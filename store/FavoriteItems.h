// The favorites collection (TFavoriteItems): the item records and the id counter, the
// queries over them and their load from and save to the registry. No Qt here.
#pragma once

#include "RecordView.h"
#include "SaveReport.h"
#include "StringList.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The full name of the registry key at a key path: "HKEY_CURRENT_USER\Favorites".
inline std::string RegistryKeyName(const std::string& keyPath) {
    return "HKEY_CURRENT_USER" + keyPath;
}

// What to add: one favorite, or a group with its files. The Add dialog makes it and AddItems
// takes it; written out it is the add request's lines: the type code, the alias, then the
// path or, for a group, the files.
struct TAddRequest {
    std::int32_t ItemType = -1;     // 0 to 5; -1 when the type line is not a number
    std::string Alias;
    std::string Path;               // of a favorite; empty for a group
    std::vector<std::string> Files; // of a group: full file names, in any order

    // The request the lines describe. A missing type line, alias or path raises
    // EStringListError for its index; a type line that is not a number gives ItemType -1 and
    // nothing more is read.
    static TAddRequest FromLines(const TStringList& lines);
    TStringList Lines() const;
    bool operator==(const TAddRequest&) const = default;
};

// The favorites collection: the item records and the id counter.
class TFavoriteItems {
public:
    TFavoriteItems();
    virtual ~TFavoriteItems();
    TFavoriteItems(const TFavoriteItems&) = delete;
    TFavoriteItems& operator=(const TFavoriteItems&) = delete;

    // Copies the source's records and LastID; the result lists and the loaded value (the
    // base of a later merge) are not copied.
    void Assign(const TFavoriteItems& source);

    // Adds one record under parentId, in front of the first child of a greater type;
    // returns its position.
    int AddItem(int itemType, int parentId, const std::string& path, const std::string& alias);
    // Adds the favorite or group an add request describes; for a group, parentId comes
    // back as the new group's id. Raises EAssertionFailed for a request of type -1.
    int AddItems(int& parentId, const TAddRequest& request);
    // Moves the first record equal to `record` under parentId, keeping its id, type, path and
    // alias: placed and renumbered as AddItem places a new one (the old parent keeps its gap).
    // Returns the new position; raises EStringListError when the record is missing.
    int MoveItem(const std::string& record, int parentId);
    // Replaces the alias (RecordAlias) of the first record equal to `record`; returns the new
    // record.
    std::string ChangeAlias(const std::string& record, const std::string& alias);
    // Replaces the path of the first record equal to `record`; returns the new record.
    std::string ChangeFileName(const std::string& record, const std::string& path);
    std::string GetItem(int index) const;
    void SetItem(int index, const std::string& record);
    void SetItems(const TStringList& items);

    // The children of a group in position order (sorts the item list). The list is owned
    // by the collection and refilled by the next call.
    TStringList& GetSubItems(int parentId);
    // GetSubItems without the copy: a view of the item list itself (sorts it), valid until
    // the item list next changes or, for a group of more than 999 members, the next call.
    std::span<const std::string> SubItemsView(int parentId);
    // The group records among the children of a group (refills GetSubItems' list too).
    TStringList& GetSubGroups(int parentId);
    // Every record that is not a group, ordered by type code (sorts the item list).
    TStringList& GetOnlyItems();
    // True when the record is a group with at least one child.
    bool HasSubItems(const std::string& record) const;
    // The first record carrying the id (field 3), or nullptr; valid until the list changes.
    const std::string* FindItem(std::int32_t id) const;
    // Swaps the places (parent and position) of two records; both come back changed.
    void ExchangeItems(std::string& a, std::string& b);

    // Calls enter(item, repeated) for every item under the group groupId, depth first in
    // position order; a group's members come between enter and leave(item) of the group.
    // A group whose id the walk entered already (a damaged value may put a group inside
    // itself, or hold its id twice) comes with repeated set and is not entered again, so the
    // walk ends. The views are valid until the walk ends; nothing may change the collection
    // meanwhile.
    template <class Enter, class Leave>
    void WalkTree(std::int32_t groupId, Enter&& enter, Leave&& leave);

    // The registry key of the stored value: "\Favorites".
    virtual std::string GetSection() const;
    // The full name of that key, for messages: "HKEY_CURRENT_USER\Favorites".
    std::string RegistryKeyName() const { return ::RegistryKeyName(GetSection()); }
    // Reads the collection from the registry value; a missing or empty value loads nothing.
    // The bytes read are kept as the base of the next save.
    void LoadFromReg();
    // Writes the collection to the registry value. When the value was changed by another
    // writer since it was loaded, writes the three-way merge of the loaded value, this
    // collection and the stored value instead, and this collection becomes that merge. A
    // value that is replaced by a different one is kept as a backup first; a failed backup is
    // reported, except that a stored value that cannot be read is never replaced without one
    // (ERegistryException).
    TSaveReport SaveToReg();
    // What FollowStoredValue found.
    enum class TFollow {
        Unchanged,  // the stored value is the one last loaded or saved
        Reloaded,   // it was changed by another writer, and the collection follows it now
        Unreadable, // it cannot be read: the collection is left as it is
    };
    // Follows a stored value that another writer changed: the collection becomes that value,
    // merged (as a save merges) with whatever of its own changes is not saved yet, and the
    // value becomes the base of the next save. Writes nothing and takes no lock.
    TFollow FollowStoredValue();
    // True when the records (in any order) or LastID differ from the stored value as last
    // loaded or saved, or the collection never met the registry.
    bool Unsaved() const;
    // The stored value as last loaded or saved (empty when it was missing); nullptr when the
    // collection never met the registry.
    const std::vector<std::uint8_t>* LoadedValue() const noexcept {
        return FLoaded ? &FLoadedValue : nullptr;
    }

    // Published properties.
    TStringList& Items() noexcept { return FItems; }
    const TStringList& Items() const noexcept { return FItems; }
    std::int32_t LastID() const noexcept { return FLastID; }
    void SetLastID(std::int32_t value) noexcept { FLastID = value; }
    // The greatest id issued: LastID, or a greater id that a record holds (a value that breaks
    // the record rules may). AddItem and AddItems issue ids above it, so never one twice.
    std::int32_t GreatestId() const;

private:
    // First run of consecutive records of one parent in the sorted item list: [First, Last).
    struct TParentRun {
        std::int32_t Parent;
        int First;
        int Last;
        // A position of more than three digits: text order is not position order there.
        bool WidePositions = false;
    };
    // Sorts the item list and returns the run of parentId's children (empty when none).
    // With `ids`, the greatest record id (GreatestId's cache) is brought up to date as well.
    TParentRun FindChildren(std::int32_t parentId, bool ids = false);
    // The children of a group in position order, as views of the item list (sorts it).
    std::vector<std::string_view> ChildrenInOrder(std::int32_t parentId);
    // Renumbers parentId's children around the place a new item of itemType takes there;
    // returns that place.
    int MakeRoom(int itemType, int parentId);
    // Records were added with ids up to LastID, the greatest now.
    void Issued() noexcept;

    TStringList FItems;
    TStringList FOnlyItems;
    TStringList FSubGroups;
    TStringList FSubItems;
    std::int32_t FLastID = 0;
    // Index of FItems by parent, valid while FItems is at generation FRunsGeneration.
    std::vector<TParentRun> FRuns;
    std::uint64_t FRunsGeneration = 0;
    // The greatest id a record holds, valid while FItems is at generation FIdsGeneration.
    mutable std::int32_t FGreatestRecordId = 0;
    mutable std::uint64_t FIdsGeneration = 0;
    // The children of a run with WidePositions, in position order (SubItemsView's result).
    std::vector<std::string> FOrderedRun;
    // The stored value this collection was loaded from or last saved as.
    bool FLoaded = false;
    std::vector<std::uint8_t> FLoadedValue;
};

template <class Enter, class Leave>
void TFavoriteItems::WalkTree(std::int32_t groupId, Enter&& enter, Leave&& leave) {
    std::unordered_set<std::int32_t> entered{groupId};
    const auto walk = [&](const auto& self, std::int32_t group) -> void {
        const std::vector<std::string_view> children = ChildrenInOrder(group);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i + PrefetchDistance < children.size())
                Prefetch(children[i + PrefetchDistance].data());
            const TRecordView item(children[i]);
            if (!item.IsGroup()) {
                enter(item, false);
                continue;
            }
            const bool repeated = !entered.insert(item.Id()).second;
            enter(item, repeated);
            if (!repeated)
                self(self, item.Id());
            leave(item);
        }
    };
    walk(walk, groupId);
}

// Finds records of an item list by id (field 3) while they are rewritten one by one: First
// answers as TStringList::IndexOf does (the first record equal to the text ignoring case), in
// time that grows with the records sharing the id instead of with the list. The list must not
// gain or lose records while the index is used; each record rewritten through Put must be
// announced through Replace.
class TItemIndex {
public:
    explicit TItemIndex(const TStringList& items);
    // Index of the first record equal to the text ignoring case, or -1.
    int First(std::string_view record) const;
    // The record at index is about to become `record`.
    void Replace(int index, std::string_view record);

private:
    struct TEntry {
        std::int32_t Id;
        int Index;
        auto operator<=>(const TEntry&) const = default;
    };
    const TStringList& FItems;
    std::vector<TEntry> FEntries; // by id, then index
};
