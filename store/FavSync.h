// Favorites shared between machines by a file-sync engine (Syncthing): the registry file
// travels, and when two machines changed it before hearing from each other, the engine keeps
// one version and leaves the other beside it as a conflict copy. The store folds every such
// copy back into the file by its three-way merge, against an exact common ancestor found
// through a short lineage of value hashes kept beside Items. No Qt here.
#pragma once

#include "FavoriteItems.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// ---- Lineage -------------------------------------------------------------------------------
//
// The hashes of the values Items held, newest first, kept as the binary value "Lineage" of
// the same key (8 bytes a hash, little-endian). Readers of Items never look at it.

inline constexpr std::string_view sLineageIdent = "Lineage";
// How many hashes the lineage keeps.
inline constexpr std::size_t LineageLength = 32;

// The hash of an Items value as the lineage names it. Its low 32 bits are the hash in the
// name of a backup of that value, so a backup named by the lineage is found without reading.
std::uint64_t LineageHash(std::span<const std::uint8_t> items);
// The lineage a value holds; empty for a missing or malformed one.
std::vector<std::uint64_t> ParseLineage(std::span<const std::uint8_t> value);
// The lineage of the Items value `items` whose stored lineage is `stored`: that, with the
// value's own hash first when it lacks it (a value an older build wrote).
std::vector<std::uint64_t> LineageOf(std::span<const std::uint8_t> items,
                                     std::vector<std::uint64_t> stored);
std::vector<std::uint8_t> LineageBytes(std::span<const std::uint64_t> lineage);
// The lineage of a value written over a value of lineage `before` (and, for a fold, of
// `folded` too): the new hash first, then the others in order without repeats, at most
// LineageLength in all.
std::vector<std::uint64_t> NextLineage(std::uint64_t written, std::span<const std::uint64_t> before,
                                       std::span<const std::uint64_t> folded = {});

// ---- Folding conflict copies ---------------------------------------------------------------

// What folding one conflict copy did.
struct TFoldedCopy {
    std::string File;           // the conflict copy as it was found
    std::string Backup;         // where it was moved: among the backups (empty: left in place)
    bool AncestorFound = false; // folded against an exact common ancestor; else against the
                                // records both sides hold alike
    int Added = 0;   // favorites and groups the copy held that the file did not
    int Removed = 0; // favorites the copy had removed that the file still held
    int Changed = 0; // favorites the copy had renamed, re-pointed or moved
    int Doubles = 0; // favorites both had added (under different ids): kept once
    std::string Error; // why it was not folded (it stays where it is); empty when folded
};

struct TFoldReport {
    std::vector<TFoldedCopy> Copies; // in the order folded (oldest name first)
    bool Changed = false;            // the stored value was replaced by a different one
    std::string StoredBackup;        // the backup of the value replaced, when one was written
    bool DryRun = false;             // nothing was written or moved
    int Folded() const;              // copies folded without error
};

// Folds the conflict copies of the registry file (RegistryConflictCopies) into the stored
// value of the key path (GetSection), under the registry lock, each copy by the merge a save
// makes: the file as it stands and the copy as the two sides, the copy's new ids moved above
// the file's, a favorite both added under different ids kept once, and where both changed one
// field the file's value kept. Each folded copy is moved into the backups. With dryRun nothing
// is written or moved. Two machines folding the same copies into the same file write the
// same bytes. Raises ERegistryException when the stored value cannot be read or written.
TFoldReport FoldConflictCopies(const std::string& keyPath, bool dryRun = false);
// FoldConflictCopies for a caller that holds the registry lock already (a save). Without
// copies both return at once, having listed the folder and taken no lock.
TFoldReport FoldConflictCopiesLocked(const std::string& keyPath, bool dryRun = false);

// One line per copy, for the tool and the IDE's status bar:
// Folded "X.sync-conflict-....reg" into the favorites: 2 added, 1 removed, 0 changed; the copy
// is kept in PATH. Without `where`, shorter, for a status bar: Folded another machine's
// favorites in: 2 added, 1 removed, 0 changed ("X.sync-conflict-....reg" is among the backups).
std::vector<std::string> DescribeFold(const TFoldReport& report, bool where = true);
