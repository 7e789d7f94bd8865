// The backups kept before a stored value is replaced.
#pragma once

#include "RegFile.h"
#include "SaveReport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
TSaveReport ReplaceStoredValue(const std::string& keyPath, const std::vector<std::uint8_t>& bytes);
