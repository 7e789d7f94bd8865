// Folding a file-sync engine's conflict copies of the registry file back into it.
#include "FavSync.h"

#include "ComponentStream.h"
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecords.h"
#include "FavRecovery.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "StoredValue.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;
using favrecords::TRecord;
using namespace storedvalue;

std::uint64_t LineageHash(std::span<const std::uint8_t> items) {
    std::uint64_t high = 14695981039346656037ull; // FNV-1a, 64 bits
    for (const std::uint8_t b : items)
        high = (high ^ b) * 1099511628211ull;
    TRegValue value;
    value.Kind = TRegValueKind::Binary;
    value.Data.assign(items.begin(), items.end());
    return (high & 0xFFFFFFFF00000000ull) | BackupValueHash(value);
}

std::vector<std::uint64_t> ParseLineage(std::span<const std::uint8_t> value) {
    std::vector<std::uint64_t> lineage;
    if (value.size() % 8 != 0)
        return lineage;
    for (std::size_t at = 0; at < value.size() && lineage.size() < LineageLength; at += 8) {
        std::uint64_t hash = 0;
        for (int k = 7; k >= 0; --k)
            hash = (hash << 8) | value[at + static_cast<std::size_t>(k)];
        lineage.push_back(hash);
    }
    return lineage;
}

std::vector<std::uint8_t> LineageBytes(std::span<const std::uint64_t> lineage) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 * lineage.size());
    for (const std::uint64_t hash : lineage)
        for (int k = 0; k < 8; ++k)
            bytes.push_back(static_cast<std::uint8_t>(hash >> (8 * k)));
    return bytes;
}

std::vector<std::uint64_t> NextLineage(std::uint64_t written, std::span<const std::uint64_t> before,
                                       std::span<const std::uint64_t> folded) {
    std::vector<std::uint64_t> lineage{written};
    const auto add = [&](std::uint64_t hash) {
        if (lineage.size() < LineageLength &&
            std::find(lineage.begin(), lineage.end(), hash) == lineage.end())
            lineage.push_back(hash);
    };
    // Both histories keep their recent values: taken in turns.
    for (std::size_t i = 0; i < std::max(before.size(), folded.size()); ++i) {
        if (i < before.size())
            add(before[i]);
        if (i < folded.size())
            add(folded[i]);
    }
    return lineage;
}

std::vector<std::uint64_t> LineageOf(std::span<const std::uint8_t> items,
                                     std::vector<std::uint64_t> stored) {
    if (items.empty())
        return stored;
    const std::uint64_t own = LineageHash(items);
    return !stored.empty() && stored.front() == own ? stored : NextLineage(own, stored);
}

int TFoldReport::Folded() const {
    return static_cast<int>(std::count_if(Copies.begin(), Copies.end(),
                                          [](const TFoldedCopy& c) { return c.Error.empty(); }));
}

namespace {

bool Holds(std::span<const std::uint64_t> lineage, std::uint64_t hash) {
    return std::find(lineage.begin(), lineage.end(), hash) != lineage.end();
}

// One side of a fold: a value, its lineage and its favorites.
struct TSide {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint64_t> Lineage;
    std::unique_ptr<TFavoriteItems> Items = std::make_unique<TFavoriteItems>();
};

// Reads a conflict copy's value. Raises with the reason when it cannot be folded.
TSide ReadCopy(const std::string& file, const std::string& keyName) {
    const TRegDocument document = LoadRegFile(file);
    TSide copy;
    if (const TRegValue* value = document.FindValue(keyName, sFavIdent)) {
        if (value->Kind != TRegValueKind::Binary)
            throw Exception("its favorites are not a binary value");
        copy.Bytes = value->Data;
    }
    if (const TRegValue* value = document.FindValue(keyName, sLineageIdent);
        value && value->Kind == TRegValueKind::Binary)
        copy.Lineage = ParseLineage(value->Data);
    if (!copy.Bytes.empty()) {
        try {
            ReadFavoriteStream(copy.Bytes, *copy.Items);
        } catch (const EReadError& e) {
            throw Exception("its favorites cannot be read: " + e.Message());
        }
        copy.Lineage = LineageOf(copy.Bytes, std::move(copy.Lineage));
    }
    return copy;
}

// The hash of a side's value: the first of its lineage.
std::uint64_t HashOf(const TSide& side) {
    return side.Lineage.empty() ? 0 : side.Lineage.front();
}

// Values found by their hash during one fold: several copies usually share their ancestor.
using TFound = std::map<std::uint64_t, std::shared_ptr<const TFavoriteItems>>;

// The favorites of the value of hash `wanted`: among the other copies, else among the
// backups; null when neither holds it.
std::shared_ptr<const TFavoriteItems> ValueOfHash(std::uint64_t wanted,
                                                  const std::vector<TSide>& copies,
                                                  const std::string& keyName, TFound& found) {
    if (const auto it = found.find(wanted); it != found.end())
        return it->second;
    std::shared_ptr<const TFavoriteItems>& value = found[wanted];
    for (const TSide& copy : copies)
        if (!copy.Bytes.empty() && HashOf(copy) == wanted) {
            auto items = std::make_shared<TFavoriteItems>();
            items->Assign(*copy.Items);
            return value = std::move(items);
        }
    for (const std::string& file : BackupsOfHash(static_cast<std::uint32_t>(wanted))) {
        try {
            const TRegValue backup = ReadBackup(file, keyName);
            if (backup.Kind != TRegValueKind::Binary || LineageHash(backup.Data) != wanted)
                continue;
            auto items = std::make_shared<TFavoriteItems>();
            ReadFavoriteStream(backup.Data, *items);
            return value = std::move(items);
        } catch (const std::exception&) {
            // an unreadable backup is no ancestor
        }
    }
    return nullptr;
}

// The common ancestor of the file and a copy: an exact one when their histories meet on a
// value that can be found, else the records both hold alike (same id, parent, type, path and
// alias; the file's position). `original` is the file as stored, `history` its lineage with
// those of the copies folded so far, `current` its favorites with those copies folded in.
std::unique_ptr<TFavoriteItems> Ancestor(const TSide& original,
                                         const std::vector<std::uint64_t>& history,
                                         const TFavoriteItems& current, const TSide& copy,
                                         const std::vector<TSide>& copies,
                                         const std::string& keyName, TFound& found, bool& exact) {
    auto base = std::make_unique<TFavoriteItems>();
    exact = true;
    if (original.Bytes.empty() || Holds(copy.Lineage, HashOf(original))) {
        base->Assign(*original.Items); // the copy descends from the file
        return base;
    }
    if (copy.Bytes.empty() || Holds(history, HashOf(copy))) {
        base->Assign(*copy.Items); // the file descends from the copy
        return base;
    }
    for (const std::uint64_t hash : copy.Lineage) {
        if (!Holds(history, hash))
            continue;
        if (const auto value = ValueOfHash(hash, copies, keyName, found)) {
            base->Assign(*value);
            return base;
        }
    }
    exact = false;
    for (const std::string& line : current.Items()) {
        const TRecord mine(line);
        const std::string* other = copy.Items->FindItem(mine.Id());
        if (!other)
            continue;
        const TRecord theirs(*other);
        if (theirs.Parent() == mine.Parent() && theirs.Type() == mine.Type() &&
            theirs.Field(4) == mine.Field(4) && theirs.Field(5) == mine.Field(5))
            base->Items().Add(line);
    }
    return base;
}

// Gives the copy's favorites that the file added too, under another id or the same one, the
// file's ids, and notes the file's records in the base: a favorite both added is then one
// item. Returns how many were matched.
int MatchDoubles(TFavoriteItems& base, TFavoriteItems& copy, const TFavoriteItems& file) {
    std::unordered_set<std::int32_t> inBase;
    for (const std::string& line : base.Items())
        inBase.insert(TRecord(line).Id());
    using TContent = std::tuple<std::int32_t, std::int32_t, std::string_view, std::string_view>;
    std::map<TContent, std::vector<std::size_t>> fileNew; // by parent, type, path, alias
    std::vector<TRecord> fileRecords;
    for (const std::string& line : file.Items())
        fileRecords.emplace_back(std::string_view(line));
    for (std::size_t i = fileRecords.size(); i-- > 0;) {
        const TRecord& r = fileRecords[i];
        if (!inBase.count(r.Id()))
            fileNew[{r.Parent(), r.Type(), r.Field(4), r.Field(5)}].push_back(i);
    }
    std::vector<TRecord> records;
    for (const std::string& line : copy.Items())
        records.emplace_back(std::string_view(line));

    std::unordered_map<std::int32_t, std::int32_t> matched; // copy id -> file id
    std::vector<std::size_t> taken;                         // file records matched
    for (bool progress = true; progress;) {                 // groups first, then their members
        progress = false;
        for (const TRecord& r : records) {
            if (inBase.count(r.Id()) || matched.count(r.Id()) || r.Id() <= 0)
                continue;
            const auto up = matched.find(r.Parent());
            const bool newParent = r.Parent() != 0 && !inBase.count(r.Parent());
            if (newParent && up == matched.end())
                continue; // its group is the copy's alone, or not matched yet
            const auto it =
                fileNew.find({up != matched.end() ? up->second : r.Parent(), r.Type(), r.Field(4), r.Field(5)});
            if (it == fileNew.end() || it->second.empty())
                continue;
            const std::size_t f = it->second.back();
            it->second.pop_back();
            matched[r.Id()] = fileRecords[f].Id();
            taken.push_back(f);
            progress = true;
        }
    }
    if (matched.empty())
        return 0;

    // A copy's own new item under an id a match now takes moves above every id.
    std::int32_t top = std::max({base.LastID(), copy.LastID(), file.LastID()});
    for (const TStringList* list : {&std::as_const(base).Items(), &std::as_const(copy).Items(), &file.Items()})
        for (const std::string& line : *list)
            top = std::max(top, TRecord(line).Id());
    std::unordered_set<std::int32_t> targets;
    for (const auto& [from, to] : matched)
        targets.insert(to);
    std::unordered_map<std::int32_t, std::int32_t> renamed = matched;
    std::vector<std::int32_t> ids;
    for (const TRecord& r : records)
        if (targets.count(r.Id()) && !matched.count(r.Id()))
            ids.push_back(r.Id());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::int32_t id : ids)
        renamed[id] = ++top;

    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (TRecord r : records) {
        if (const auto it = renamed.find(r.Parent()); it != renamed.end())
            r.SetParent(it->second);
        if (const auto it = renamed.find(r.Id()); it != renamed.end())
            r.SetField(3, std::to_string(it->second));
        lines.emplace_back(r.Text());
    }
    copy.Items().Lines() = std::move(lines);
    copy.SetLastID(std::max(copy.LastID(), top));
    std::sort(taken.begin(), taken.end());
    for (const std::size_t f : taken)
        base.Items().Add(std::string(fileRecords[f].Text()));
    return static_cast<int>(matched.size());
}

bool SameFavorites(const TFavoriteItems& a, const TFavoriteItems& b) {
    if (a.LastID() != b.LastID() || a.Items().Count() != b.Items().Count())
        return false;
    std::vector<std::string_view> x(a.Items().begin(), a.Items().end());
    std::vector<std::string_view> y(b.Items().begin(), b.Items().end());
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

// What the fold changed in the file's favorites.
void Count(const TFavoriteItems& before, const TFavoriteItems& after, TFoldedCopy& report) {
    std::unordered_map<std::int32_t, const std::string*> was;
    for (const std::string& line : before.Items())
        was.emplace(TRecord(line).Id(), &line);
    std::unordered_set<std::int32_t> seen;
    for (const std::string& line : after.Items()) {
        const TRecord now(line);
        seen.insert(now.Id());
        const auto it = was.find(now.Id());
        if (it == was.end()) {
            ++report.Added;
            continue;
        }
        const TRecord old(*it->second);
        if (old.Parent() != now.Parent() || old.Type() != now.Type() ||
            old.Field(4) != now.Field(4) || old.Field(5) != now.Field(5))
            ++report.Changed;
    }
    for (const auto& [id, line] : was)
        if (!seen.count(id))
            ++report.Removed;
}

// Moves a folded copy among the backups, under its own name (numbered when that is taken).
std::string MoveToBackups(const std::string& file) {
    const fs::path folder = BackupFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path name = fs::path(file).filename();
    fs::path target = folder / name;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = folder / (name.stem().string() + "-" + std::to_string(n) + name.extension().string());
    fs::rename(file, target, ec);
    if (ec) { // another file system: copy, then remove
        ec.clear();
        fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
        if (ec || !fs::remove(file, ec))
            throw Exception("it could not be moved among the backups: " + ec.message());
    }
    return target.string();
}

TFoldReport FoldOnce(const std::string& keyPath, const std::vector<std::string>& files,
                     bool dryRun) {
    TFoldReport report;
    report.DryRun = dryRun;
    const std::string keyName = RegistryKeyName(keyPath);
    TStored stored = ReadStored(keyPath);
    TSide original; // the file as stored
    original.Bytes = stored.Bytes;
    original.Lineage = LineageOf(stored.Bytes, stored.Lineage);
    std::string unreadable;
    if (!stored.Binary)
        unreadable = "the stored favorites are not a binary value";
    else if (!original.Bytes.empty())
        try {
            ReadFavoriteStream(original.Bytes, *original.Items);
        } catch (const EReadError& e) {
            unreadable = "the stored favorites cannot be read (" + e.Message() + ")";
        }

    TFound found;
    if (unreadable.empty() && !original.Bytes.empty()) {
        auto items = std::make_shared<TFavoriteItems>();
        items->Assign(*original.Items);
        found[HashOf(original)] = std::move(items);
    }
    std::vector<TSide> copies(files.size());
    std::vector<std::string> errors(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            copies[i] = ReadCopy(files[i], keyName);
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    }
    auto current = std::make_unique<TFavoriteItems>(); // the file with the copies folded in
    current->Assign(*original.Items);
    std::vector<std::uint64_t> history = original.Lineage;
    for (std::size_t i = 0; i < files.size(); ++i) {
        TFoldedCopy copy;
        copy.File = files[i];
        copy.Error = !unreadable.empty() ? unreadable : errors[i];
        if (copy.Error.empty()) {
            try {
                const std::unique_ptr<TFavoriteItems> base = Ancestor(
                    original, history, *current, copies[i], copies, keyName, found, copy.AncestorFound);
                TFavoriteItems& theirs = *copies[i].Items;
                copy.Doubles = MatchDoubles(*base, theirs, *current);
                auto merged = std::make_unique<TFavoriteItems>();
                // Where both changed one field, the file (the version the engine kept) wins.
                MergeFavorites(*base, theirs, *current, *merged, TClashWinner::Theirs);
                Count(*current, *merged, copy);
                if (!SameFavorites(*current, *merged))
                    current = std::move(merged);
                history = history.empty() ? copies[i].Lineage
                                          : NextLineage(history.front(), history, copies[i].Lineage);
            } catch (const Exception& e) {
                copy.Error = e.Message();
            }
        }
        report.Copies.push_back(std::move(copy));
    }
    if (report.Folded() == 0)
        return report;
    // The same favorites in another order are no change: the file stays as it is.
    const std::vector<std::uint8_t> bytes =
        SameFavorites(*original.Items, *current) ? original.Bytes : WriteFavoriteStream(*current);
    report.Changed = !(stored.Binary && stored.Bytes == bytes);
    if (dryRun)
        return report;

    TSaveReport save;
    TSaveBackups backups(keyPath, save);
    std::vector<std::uint64_t> lineage = original.Lineage;
    if (report.Changed) {
        save.Changed = true;
        if (stored.Present())
            report.StoredBackup = backups.Keep(*stored.Value, false);
        const std::vector<std::uint64_t> written = NextLineage(LineageHash(bytes), history);
        lineage = Store(stored, bytes, &written);
    }
    backups.Stored(lineage);
    // The value stands: the copies go among the backups. One that stays is folded again
    // next time, to no change, since the stored lineage names it.
    for (TFoldedCopy& copy : report.Copies) {
        if (!copy.Error.empty())
            continue;
        try {
            copy.Backup = MoveToBackups(copy.File);
        } catch (const Exception& e) {
            copy.Error = "folded, but " + e.Message();
        }
    }
    return report;
}

std::string Plural(int n, const char* word) {
    return std::to_string(n) + " " + word;
}

} // namespace

TFoldReport FoldConflictCopiesLocked(const std::string& keyPath, bool dryRun) {
    const std::vector<std::string> files = RegistryConflictCopies();
    if (files.empty())
        return {};
    for (int attempt = 1;; ++attempt) {
        try {
            return FoldOnce(keyPath, files, dryRun);
        } catch (const ERegistryChanged&) {
            if (attempt == ReplacedRetries)
                throw;
        }
    }
}

TFoldReport FoldConflictCopies(const std::string& keyPath, bool dryRun) {
    // Reading writes nothing, not even the lock file; without copies there is nothing to do.
    if (dryRun || RegistryConflictCopies().empty())
        return FoldConflictCopiesLocked(keyPath, dryRun);
    const TRegistryLock lock(keyPath);
    return FoldConflictCopiesLocked(keyPath, false);
}

std::vector<std::string> DescribeFold(const TFoldReport& report, bool where) {
    std::vector<std::string> lines;
    for (const TFoldedCopy& copy : report.Copies) {
        const std::string name = "\"" + fs::path(copy.File).filename().string() + "\"";
        if (!copy.Error.empty() && copy.Backup.empty() && copy.Error.rfind("folded, but ", 0) != 0) {
            lines.push_back("Not folded " + name + ": " + copy.Error);
            continue;
        }
        std::string counts = Plural(copy.Added, "added") + ", " + Plural(copy.Removed, "removed") +
                             ", " + Plural(copy.Changed, "changed");
        if (copy.Doubles > 0)
            counts += ", " + Plural(copy.Doubles, "added on both sides kept once");
        const std::string verb = report.DryRun ? "Would fold" : "Folded";
        if (!where) { // a status bar's line: what changed first, then the file
            lines.push_back(verb + " another machine's favorites in: " + counts + " (" + name +
                            (copy.Backup.empty() ? ")" : " is among the backups)"));
            continue;
        }
        std::string line = verb + " " + name + " into the favorites: " + counts;
        if (!copy.AncestorFound)
            line += " (no common version known: the favorites both hold alike served as one)";
        if (!copy.Backup.empty())
            line += "; the copy is kept in " + copy.Backup;
        else if (!copy.Error.empty())
            line += "; " + copy.Error;
        lines.push_back(std::move(line));
    }
    return lines;
}
