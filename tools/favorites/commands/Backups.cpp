// favorites backups: the backups of the stored value, newest first.
#include "Command.h"
#include "Exception.h"
#include "FavRecovery.h"

namespace tool {

namespace {

// One listing row per backup: its number, time, what it holds and its file.
std::string BackupRows(const std::vector<TBackup>& backups, std::string_view tag) {
    std::string out;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        std::string what;
        // A backup that does not decode, or whose read throws a registry exception, is listed as
        // "cannot be read". The listing of the other backups goes on.
        try {
            TFavoriteItems items;
            what = DecodesAsFavorites(ReadBackup(backups[i].File, ValueKey()), items) ? Counts(items)
                                                                            : "cannot be read";
        } catch (const ERegistryException&) {
            what = "cannot be read";
        }
        // Rows are numbered from 1 in the order given. For example, the third backup with an empty
        // tag starts "3  ". The tag sets shared backups apart from this file's own.
        out += std::string(tag) + std::to_string(i + 1) + "  " + backups[i].Time + "  " + what +
               "  " + backups[i].File + "\n";
    }
    return out;
}

int Run(const Args& args) {
    // backups takes no arguments.
    ExpectNoMore(args, 0, "backups");
    const std::vector<TBackup> backups = ListBackups();
    // With no backups of its own, the output names the folder searched instead of printing
    // nothing.
    std::string out = backups.empty() ? "no backups in " + BackupFolder() + "\n"
                                      : BackupRows(backups, "");
    // The section on shared backups, with its heading, is added only when there is at least one.
    if (const std::vector<TBackup> shared = ListSharedBackups(); !shared.empty())
        out += "older backups, of any registry file in this folder (restore old-N):\n" +
               BackupRows(shared, SharedTag);
    WriteStdout(out);
    return 0;
}

} // namespace

extern const TCommand BackupsCommand{
    "backups", "backups",
    "list the backups of the stored value, newest first;\n"
    "then, marked old-N, backups from before they were\n"
    "kept per registry file (of any registry file in its\n"
    "folder)",
    {}, Run};

} // namespace tool
