// The registry settings class of the component runtime: keys under HKEY_CURRENT_USER.
// On Windows it is the Win32 registry. Elsewhere it is one file in the registry editor's
// export format (see RegFile.h), by default $XDG_CONFIG_HOME/Quarvel/HKEY_CURRENT_USER.reg,
// or the file named by QUARVEL_REGISTRY; every change is saved atomically, and changes only
// the value it sets: the rest of the file keeps its bytes. A registry path that is no regular
// file (a folder, a named pipe, a device), or a file larger than 64 MB (RegFileSizeLimit), is
// refused at once; so is the save of a file without write permission.
#pragma once

#include <cstddef>
#include <cstdint>
#include "RegFile.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The registry file used off Windows: the override if one is set, else $QUARVEL_REGISTRY,
// else $XDG_CONFIG_HOME/Quarvel/HKEY_CURRENT_USER.reg (~/.config when XDG_CONFIG_HOME is unset).
std::string RegistryFile();
// Sets (or, with an empty path, clears) a process-wide override of RegistryFile().
void SetRegistryFile(const std::string& path);
// The registry file this process uses, as a program started elsewhere must be told of it
// (its whole path); empty when that is the default file, which every program finds by
// itself, and on Windows, where the registry is no file.
std::string RegistryFileToName();
// RegistryFile() with links followed and "." and ".." resolved, also when the file it leads
// to does not exist yet: one name for the file, however it is spelled or linked. Saves and
// the lock work on it, so that all writers of one file take one lock.
std::string ResolvedRegistryFile();
// True when path names the registry file itself (the same file, by any link or spelling);
// false on Windows, where the registry is no file.
bool IsRegistryFile(const std::string& path);

// True when `name` is a conflict copy a file-sync engine made of the file named `file`:
// "STEM.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT" for "STEM.EXT" (also a copy of a copy).
bool IsConflictCopyName(std::string_view name, std::string_view file);
// The conflict copies beside the registry file (its resolved path), sorted by name, which
// sorts them by the time in it; none on Windows, where the registry is no file.
std::vector<std::string> RegistryConflictCopies();

// How long a reader waits for a registry file that existed and is missing (a file-sync
// engine deletes it a moment before renaming its new copy in): about a second.
inline constexpr std::chrono::milliseconds DefaultRegistryGapWait{1000};
// Sets the wait; tests shorten it.
void SetRegistryGapWait(std::chrono::milliseconds wait);

// The key below HKEY_CURRENT_USER under which every key path is opened: empty (the user's own
// keys) unless $QUARVEL_REGISTRY_ROOT or SetRegistryRoot names one, as tests do to get keys of
// their own ("Software\QuendleTests\run-42").
std::string RegistryRoot();
// Sets (or, with an empty path, clears) a process-wide override of RegistryRoot().
void SetRegistryRoot(const std::string& keyPath);

// The key below HKEY_CURRENT_USER that a key path names, below RegistryRoot() and without
// leading or trailing '\': "\Favorites" and "Favorites\" both give "Favorites".
std::string RegistrySubKey(const std::string& keyPath);

// Where the backups of stored values go unless the store is told otherwise. Off Windows a
// folder of the registry file's own, "backups/NAME" beside it (NAME its file name), both taken
// from its resolved path, so every spelling of one file finds the same backups and two files
// of one folder never see each other's. On Windows %LOCALAPPDATA%\Quarvel\backups, in a
// folder of the registry root's own when one is set.
std::string DefaultBackupFolder();
// Where backups went before they were kept per registry file: the "backups" folder beside the
// registry file, shared by every registry file of that folder. Empty on Windows, where the
// backup folder stayed as it was.
std::string DefaultSharedBackupFolder();

// One open key of HKEY_CURRENT_USER. A missing key reads as empty and is made by the first
// write, so that reading never writes.
// A key path may start with '\' ("\Favorites"); sub-keys are separated by '\'.
class TRegIniFile {
public:
    // Opens the key for reading. Raises ERegistryException when the registry cannot be read.
    explicit TRegIniFile(const std::string& keyPath);
    ~TRegIniFile();
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    // Size in bytes of the named value, of whatever type; 0 when it is missing or empty.
    std::size_t GetDataSize(const std::string& name);
    // The named value's bytes. Raises ERegistryException when the value is missing or is
    // not binary ("Invalid data type for 'Items'").
    std::vector<std::uint8_t> ReadBinaryData(const std::string& name);
    // The named value as stored, of whatever type (on Windows every type but binary comes
    // back as Typed with its raw bytes); empty when it is missing.
    std::optional<TRegValue> ReadValue(const std::string& name);
    // Stores the bytes as a binary value, replacing any earlier value; the change is on
    // disk when this returns. It holds the registry lock (RegistryLock.h), off Windows while
    // it re-reads and replaces the file. Raises ERegistryException when the write is refused.
    void WriteBinaryData(const std::string& name, const std::uint8_t* data, std::size_t size);
    // Stores binary values (each TRegValue's Name and Data) in one replace of the registry file,
    // under the registry lock. With unchangedSinceRead, the file must still be the version
    // this key was opened from, up to the moment it is replaced; else nothing is stored and
    // ERegistryChanged is raised (the Windows registry has no such race).
    void WriteBinaryValues(std::span<const TRegValue> values, bool unchangedSinceRead);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};
