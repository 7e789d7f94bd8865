// favorites restore: a backup put back as the stored value.
#include "Command.h"
#include "FavRecovery.h"

namespace tool {

namespace {

int Run(const Args& args) {
    ExpectNoMore(args, 1, "restore");
    // With no argument the newest backup, number 1, is chosen.
    const std::string chosen = args.empty() ? "1" : args[0];
    // A word that begins with SharedTag, as "old-2" in the usage, picks from the shared backups,
    // numbered by what follows the tag; here n = 2.
    const bool shared = chosen.rfind(SharedTag, 0) == 0;
    const int n = ParseInt(shared ? chosen.substr(SharedTag.size()) : chosen, "restore: N");
    const std::vector<TBackup> backups = shared ? ListSharedBackups() : ListBackups();
    // n counts from 1, the newest, and backups[n - 1] below relies on this range check.
    if (n < 1 || static_cast<std::size_t>(n) > backups.size()) {
        // The hint about older backups appears only when the local list was the one missed.
        const std::size_t older = shared ? 0 : ListSharedBackups().size();
        throw ToolError("restore: there is no backup " + chosen + " (" +
                        std::to_string(backups.size()) + " in " +
                        (shared ? SharedBackupFolder() : BackupFolder()) + ")" +
                        (older ? "; older backups: old-1 to old-" + std::to_string(older) : ""));
    }
    const TBackup& backup = backups[static_cast<std::size_t>(n - 1)];
    // Read before anything is written: the backup kept below may rotate this one out.
    const TRegValue value = ReadBackup(backup.File, ValueKey());
    TFavoriteItems restored;
    // The backup is decoded first, so a value that is not a set of favorites is refused before
    // StoreCheckedValue replaces anything.
    if (!DecodesAsFavorites(value, restored))
        throw ToolError("restore: backup " + chosen + " (" + backup.File +
                        ") holds a value that cannot be read");
    const TSaveReport report =
        StoreCheckedValue(value.Data, "restore: backup " + chosen + " (" + backup.File + ")",
                          restored);
    Report(report);
    WriteStdout("Restored the backup of " + backup.Time + " (" + Counts(restored) + ")" +
                (report.BackupFiles.empty()
                     ? std::string()
                     : "; the value it replaced is kept in " + report.BackupFiles.back()) +
                "\n");
    return 0;
}

} // namespace

extern const TCommand RestoreCommand{
    "restore", "restore [N]",
    "put backup N (default 1, the newest) back; old-N\n"
    "puts back the older backup old-N",
    {}, Run};

} // namespace tool
