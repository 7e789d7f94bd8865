// What a save reports besides writing the value, the clashes of a merge among it.
#pragma once

#include "RecordView.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One item on which the two writers' changes clashed.
struct TMergeClash {
    enum TKind {
        BothChanged,    // both changed Field: `mine`'s value was taken
        MineDeleted,    // `mine` deleted it, `theirs` had changed it: deleted
        TheirsDeleted,  // `theirs` deleted it, `mine` had changed it: deleted
    };
    TKind Kind = BothChanged;
    std::int32_t Id = 0;
    TRecordField Field = TRecordField::Parent; // the field both changed (BothChanged)
    std::string Taken;    // the value kept (BothChanged)
    std::string Other;    // the value that gave way (BothChanged), or the changed record
};

// What a save did besides writing the value.
struct TSaveReport {
    bool Changed = false;                 // the stored value was replaced by a different one
    bool Merged = false;                  // another writer had changed it since the load: merged
    bool StoredUnreadable = false;        // it could not be read: kept in the backup, not merged
    int Conflicts = 0;                    // changes of the other writer that gave way to this one's
    std::vector<TMergeClash> Clashes;     // each of them (this writer is `mine`)
    std::vector<std::string> BackupFiles; // backups written, oldest first
    std::string StoredBackup; // the backup of the value replaced, when one was written
    std::string OwnBackup;    // the backup of this writer's own changes, kept when some gave way
    std::string BackupError; // why a backup could not be written; empty when none failed
    // Ids this writer issued that a merge gave other numbers, as (old, new), by old id.
    std::vector<std::pair<std::int32_t, std::int32_t>> Renumbered;
    // One line per conflict copy of the registry file folded in before the save; the same
    // without where each copy went, for a status bar.
    std::vector<std::string> Folded, FoldedBrief;

    // The id under which an item of this writer's is stored: `id`, or its number after the
    // merge.
    std::int32_t StoredId(std::int32_t id) const;
};
