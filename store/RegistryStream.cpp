// Registry persistence, kept apart so that users of the collection alone do not link the
// registry.
#include "FavConsts.h"
#include "FavRecovery.h"
#include "FavSync.h"
#include "StoredValue.h"
#include "FavUtils.h"
#include "Exception.h"
#include "Registry.h"
#include "RegistryLock.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace storedvalue {

TStored ReadStored(const std::string& keyPath) {
    TStored stored;
    stored.Key = std::make_unique<TRegIniFile>(keyPath);
    stored.Value = stored.Key->ReadValue(std::string(sFavIdent));
    if (stored.Value) {
        stored.Binary = stored.Value->Kind == TRegValueKind::Binary;
        if (stored.Binary)
            stored.Bytes = stored.Value->Data;
    }
    if (const std::optional<TRegValue> lineage = stored.Key->ReadValue(std::string(sLineageIdent));
        lineage && lineage->Kind == TRegValueKind::Binary)
        stored.Lineage = ParseLineage(lineage->Data);
    return stored;
}

TRegValue BinaryValue(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    TRegValue value;
    value.Name = std::string(name);
    value.Kind = TRegValueKind::Binary;
    value.Data = bytes;
    return value;
}

std::vector<std::uint64_t> Store(TStored& stored, const std::vector<std::uint8_t>& bytes,
                                 const std::vector<std::uint64_t>* given) {
    std::vector<std::uint64_t> lineage =
        given ? *given : NextLineage(LineageHash(bytes), LineageOf(stored.Bytes, stored.Lineage));
    const TRegValue values[] = {BinaryValue(sFavIdent, bytes),
                                BinaryValue(sLineageIdent, LineageBytes(lineage))};
    stored.Key->WriteBinaryValues(values, true);
    return lineage;
}

TSaveBackups::~TSaveBackups() {
    if (FStored)
        return;
    std::error_code ignored;
    for (const std::string& file : FWritten)
        std::filesystem::remove(file, ignored);
}

std::string TSaveBackups::Keep(const TRegValue& value, bool required) {
    try {
        const TBackupWritten backup = WriteBackup(RegistryKeyName(FKeyPath), value);
        if (backup.Written)
            FWritten.push_back(backup.File);
        FReport.BackupFiles.push_back(backup.File);
        return backup.File;
    } catch (const std::exception& e) {
        if (required)
            throw ERegistryException(
                "the value it would replace could not be kept as a backup, so it was left "
                "as it is: " +
                std::string(e.what()));
        FReport.BackupError = e.what();
        return {};
    }
}

void TSaveBackups::Stored(std::span<const std::uint64_t> lineage) {
    FStored = true;
    if (!FReport.Changed)
        return;
    std::vector<std::uint32_t> named;
    for (const std::uint64_t hash : lineage)
        named.push_back(static_cast<std::uint32_t>(hash));
    ThinBackups(named);
}

} // namespace storedvalue

namespace {

using namespace storedvalue;

// Replaces the stored value by bytes, keeping the value replaced as a backup first (a failed
// backup stops the save when backupRequired). The same bytes are not written again: that
// would only wake every watcher of the value.
void Replace(TStored& stored, const std::vector<std::uint8_t>& bytes, bool backupRequired,
             TSaveBackups& backups, TSaveReport& report) {
    report.Changed = !(stored.Binary && stored.Bytes == bytes);
    std::vector<std::uint64_t> lineage; // thinning keeps what it names, once a value is stored
    if (report.Changed) {
        if (stored.Present())
            report.StoredBackup = backups.Keep(*stored.Value, backupRequired);
        lineage = Store(stored, bytes);
    }
    backups.Stored(lineage);
}

// A save's report with what the fold of conflict copies before it did.
TSaveReport WithFold(TSaveReport report, const TFoldReport& fold) {
    report.Folded = DescribeFold(fold);
    report.FoldedBrief = DescribeFold(fold, false);
    return report;
}

// Runs a step that reads the stored value and replaces it, again while the file it read is
// replaced under it by another program (which takes no lock of ours).
template <typename Step>
auto WhileReplaced(const Step& step) {
    for (int attempt = 1;; ++attempt) {
        try {
            return step();
        } catch (const ERegistryChanged&) {
            if (attempt == ReplacedRetries)
                throw;
        }
    }
}

} // namespace

bool TRegistryStream::LoadFromRegistry(const std::string& keyPath, const std::string& valueName) {
    TRegIniFile reg(keyPath);
    if (reg.GetDataSize(valueName) == 0)
        return false;
    // Read first, so that a failed read leaves the stream as it was.
    std::vector<std::uint8_t> data = reg.ReadBinaryData(valueName);
    if (data.empty())
        return false;
    Bytes() = std::move(data); // a large value is not copied again
    Seek(Position());          // the position stays, within the new size, as SetSize keeps it
    return true;
}

void TRegistryStream::SaveToRegistry(const std::string& keyPath, const std::string& valueName) {
    TRegIniFile reg(keyPath);
    reg.WriteBinaryData(valueName, Memory(), Size());
}

void TFavoriteItems::LoadFromReg() {
    TRegistryStream stream;
    std::vector<std::uint8_t> loaded;
    if (stream.LoadFromRegistry(GetSection(), std::string(sFavIdent)) && stream.Size() > 0) {
        loaded = stream.Bytes();
        ReadFavoriteStream(loaded, *this);
    }
    FLoaded = true;
    FLoadedValue = std::move(loaded);
}

bool TFavoriteItems::Unsaved() const {
    if (!FLoaded)
        return true;
    if (WriteFavoriteStream(*this) == FLoadedValue)
        return false;
    // The same records in another order (a query sorts the list) are no change.
    std::vector<std::string_view> stored;
    std::int32_t storedLastID = 0;
    if (!FLoadedValue.empty()) {
        TFavoriteStreamView view = ViewFavoriteStream(FLoadedValue);
        if (view.Items)
            stored = std::move(*view.Items);
        storedLastID = view.LastID.value_or(0);
    }
    if (storedLastID != FLastID || stored.size() != static_cast<std::size_t>(FItems.Count()))
        return true;
    std::vector<std::string_view> held(FItems.begin(), FItems.end());
    std::sort(stored.begin(), stored.end());
    std::sort(held.begin(), held.end());
    return stored != held;
}

TFavoriteItems::TFollow TFavoriteItems::FollowStoredValue() {
    TStored stored;
    try {
        stored = ReadStored(GetSection());
    } catch (const ERegistryException&) {
        return TFollow::Unreadable; // the registry file itself cannot be read
    }
    if (!stored.Binary)
        return TFollow::Unreadable;
    if (FLoaded && stored.Bytes == FLoadedValue)
        return TFollow::Unchanged;
    auto theirs = std::make_unique<TFavoriteItems>();
    try {
        if (!stored.Bytes.empty())
            ReadFavoriteStream(stored.Bytes, *theirs);
    } catch (const EReadError&) {
        return TFollow::Unreadable;
    }
    if (Unsaved()) {
        TFavoriteItems base, merged;
        if (FLoaded && !FLoadedValue.empty())
            ReadFavoriteStream(FLoadedValue, base);
        MergeFavorites(base, *this, *theirs, merged);
        Assign(merged);
    } else {
        Assign(*theirs);
    }
    FLoaded = true;
    FLoadedValue = std::move(stored.Bytes);
    return TFollow::Reloaded;
}

TSaveReport TFavoriteItems::SaveToReg() {
    const std::string keyPath = GetSection();
    // From the re-read to the replace no other writer may store a value, or the merge below
    // would miss its changes.
    const TRegistryLock lock(keyPath);
    // What another machine's copy of the registry file holds comes in first.
    const TFoldReport fold = FoldConflictCopiesLocked(keyPath);
    TSaveReport report = WhileReplaced([&] {
        TStored stored = ReadStored(keyPath);
        TSaveReport report;
        TSaveBackups backups(keyPath, report);
        const std::vector<std::uint8_t> own = WriteFavoriteStream(*this);

        std::unique_ptr<TFavoriteItems> theirs;
        if (!stored.Binary) {
            report.StoredUnreadable = true;
        } else if (!stored.Bytes.empty() && !(FLoaded && stored.Bytes == FLoadedValue)) {
            theirs = std::make_unique<TFavoriteItems>();
            try {
                ReadFavoriteStream(stored.Bytes, *theirs);
            } catch (const EReadError&) {
                report.StoredUnreadable = true;
                theirs.reset();
            }
        }
        // Another writer changed the value since it was loaded: both writers' changes count.
        const bool merge = FLoaded && !report.StoredUnreadable && stored.Bytes != FLoadedValue;
        std::unique_ptr<TFavoriteItems> merged;
        if (merge) {
            TFavoriteItems base;
            if (!FLoadedValue.empty())
                ReadFavoriteStream(FLoadedValue, base);
            if (!theirs)
                theirs = std::make_unique<TFavoriteItems>(); // the other writer removed the value
            merged = std::make_unique<TFavoriteItems>();
            const TMergeOutcome outcome = MergeFavorites(base, *this, *theirs, *merged);
            report.Merged = true;
            report.Conflicts = outcome.Conflicts;
            report.Clashes = std::move(outcome.Clashes);
            report.Renumbered = std::move(outcome.Renumbered);
            // What of this collection gave way to the other writer's deletions is kept too.
            if (outcome.MineDropped)
                report.OwnBackup = backups.Keep(BinaryValue(sFavIdent, own), false);
        }
        const std::vector<std::uint8_t> target = merged ? WriteFavoriteStream(*merged) : own;

        Replace(stored, target, report.StoredUnreadable, backups, report);
        // Only once the value is stored does the collection become the merge.
        if (merged)
            Assign(*merged);
        FLoaded = true;
        FLoadedValue = target;
        return report;
    });
    return WithFold(std::move(report), fold);
}

TSaveReport ReplaceStoredValue(const std::string& keyPath, const std::vector<std::uint8_t>& bytes) {
    const TRegistryLock lock(keyPath);
    const TFoldReport fold = FoldConflictCopiesLocked(keyPath);
    TSaveReport report = WhileReplaced([&] {
        TStored stored = ReadStored(keyPath);
        TSaveReport report;
        TSaveBackups backups(keyPath, report);
        Replace(stored, bytes, true, backups, report);
        return report;
    });
    return WithFold(std::move(report), fold);
}
