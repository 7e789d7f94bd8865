// Keeping the favorites safe: the three-way merge of two writers' changes, the repair of a
// damaged stored value, and the backups kept before a stored value is replaced.
#pragma once

#include "FavUtils.h"
#include "RegFile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- Merge ---------------------------------------------------------------------------------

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

// ---- Record rules and repair ---------------------------------------------------------------

// One break of the record rules: six fields; a 9-digit parent and a digits position; a type
// 0 to 5 and a positive id used once; no CR, LF or NUL in a path or alias (a '|' shows as a
// seventh field); every parent 0 or a group, no group inside itself; LastID not below any id.
struct TRuleBreak {
    int Index = -1;     // the record's index in the list; -1 for LastID
    std::string Record; // the record's text
    std::string What;   // what is wrong: "the type \"7\" is not 0 to 5"
};
// Every break in the records (by index) and LastID (last); empty when they keep the rules.
std::vector<TRuleBreak> CheckRecordRules(std::span<const std::string> records, std::int32_t lastID);
// One line for a break: record 3 (000000000|001|7|3|/p|p): the type "7" is not 0 to 5.
std::string DescribeRuleBreak(const TRuleBreak& rule);

struct TRepairOutcome {
    int Recovered = 0; // records put into the repaired collection, salvaged ones included
    int Salvaged = 0;  // of those, damaged records kept under a new id
    int Seen = 0;      // records found, recovered or dropped
    bool LastIDRead = false;
    int Kept() const noexcept { return Recovered - Salvaged; }
    int Dropped() const noexcept { return Seen - Recovered; }
};

// Mends records that break the rules into `into`: a record that keeps them keeps its id; one
// whose path and alias are intact (six fields, no line end or NUL) but whose other fields or
// id are damaged or taken is salvaged under a new id; the rest are dropped. Members of no
// group move to the top level, loops of groups are broken, positions made unique, and LastID
// is the greatest of lastID and every id.
TRepairOutcome RepairFavorites(std::span<const std::string> records, std::int32_t lastID,
                               TFavoriteItems& into);

// Recovers every record that can still be read from a damaged stored value into `into`:
// list entries of either length tag, or text that starts as a record does, mended as
// RepairFavorites mends them. LastID is the stored one when it can be read, never below the
// highest id.
TRepairOutcome RepairFavoriteStream(std::span<const std::uint8_t> bytes, TFavoriteItems& into);

// The greatest id a stored value has issued (TFavoriteItems::GreatestId), read as a repair
// reads it when it does not load; 0 for no bytes.
std::int32_t GreatestIdStored(std::span<const std::uint8_t> bytes);

// A registry file that damage (trailing NULs, garbage lines) keeps from parsing, read without
// its unreadable lines; `dropped` counts them. Raises ERegistryException when even that fails.
TRegDocument ParseDamagedRegFile(std::span<const std::uint8_t> bytes, int& dropped);
// Every value of that name in the live sections of the key, in file order: the copies a
// repair can choose from when the last one is damaged.
std::vector<TRegValue> ValueCopies(const TRegDocument& document, std::string_view keyName,
                                   std::string_view valueName);

// The command that repairs the stored value this process uses, for whoever reads a message
// about it: "favorites repair", with "--registry FILE" when that is not the default registry
// file (quoted for a shell when it must be).
std::string RepairCommand();
// "To recover what can still be read, run: " and the repair command.
std::string RepairHint();

// ---- Backups -------------------------------------------------------------------------------
//
// Each registry file has backups of its own (DefaultBackupFolder: "backups/NAME" beside the
// file off Windows), named "Favorites-SEQUENCE-YYYYMMDD-HHMMSS-mmm-HASH.reg": the sequence, one
// more than the greatest present, orders them, so a backup made after the clock went back is
// still the newest; the time (UTC) is when it was written; HASH (8 hex digits) is of the
// value. Names of the time alone, from before the sequence, still read and count as older
// than every numbered one. Backups written before the folders were per registry file stay in
// SharedBackupFolder(), listed apart and never thinned.

// Kept in any case: the newest BackupsKept; besides them the newest of each of the last
// BackupHoursKept hours and of each of the last BackupDaysKept days (UTC, counted back from
// the clock or from the newest backup's time when that is later).
inline constexpr std::size_t BackupsKept = 20;
inline constexpr int BackupHoursKept = 48;
inline constexpr int BackupDaysKept = 30;

// Where backups go: DefaultBackupFolder(), or the folder SetBackupFolder set.
std::string BackupFolder();
// Sets (or, with an empty path, clears) a process-wide override of BackupFolder().
void SetBackupFolder(const std::string& path);
// Where backups of any registry file of the folder went before they were kept per registry
// file; empty when there is no such folder (on Windows, or with a SetBackupFolder override).
std::string SharedBackupFolder();

struct TBackup {
    std::string File; // full path
    std::string Time; // when it was written: "2024-01-31 14:25:01.123 UTC"
};
// The backups of this registry file, newest first.
std::vector<TBackup> ListBackups();
// The backups in SharedBackupFolder(), of any registry file of that folder, newest first.
std::vector<TBackup> ListSharedBackups();

struct TBackupWritten {
    std::string File;    // the backup that holds the value
    bool Written = true; // false: the newest backup held the same value already
};
// Writes the value as a .reg file of the key (full name, "HKEY_CURRENT_USER\Favorites") into
// the backup folder, after every earlier backup; a value the newest backup holds already is
// not written again. Removes nothing: ThinBackups does, once the save stored its value.
// Raises ERegistryException when it cannot be written. Called under the registry lock.
TBackupWritten WriteBackup(const std::string& keyName, const TRegValue& value);
// The value a backup holds for the key; raises ERegistryException when it holds none.
TRegValue ReadBackup(const std::string& file, const std::string& keyName);
// After a save stored its value, under the registry lock: removes the temporary files that
// killed saves left among this registry file's backups (and, older than an hour, in the
// shared folder), then the backups the rules above do not keep. Never raises.
// Backups whose name carries one of the hashes in `named` are kept whatever their age: they
// hold values another machine's copy of the registry file may descend from.
void ThinBackups(std::span<const std::uint32_t> named = {}) noexcept;
// The hash of the value in a backup's name.
std::uint32_t BackupValueHash(const TRegValue& value);
// The backups whose name carries the hash, newest first.
std::vector<std::string> BackupsOfHash(std::uint32_t hash);

namespace backup_testing {
// Makes the backups take `now` as the time instead of the system clock; nullopt: the clock.
void SetClock(std::optional<std::chrono::system_clock::time_point> now);
} // namespace backup_testing

// Replaces the stored value under the key path (GetSection) with bytes, after keeping the
// value it replaces as a backup; raises ERegistryException, replacing nothing, when that
// backup cannot be written.
TSaveReport ReplaceStoredValue(const std::string& section, const std::vector<std::uint8_t>& bytes);
