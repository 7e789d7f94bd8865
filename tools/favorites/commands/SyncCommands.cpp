// favorites sync: the registry file shared between machines through Syncthing. Its own
// commands are rows too, so that the completion offers them and their options; it reads
// their options itself, as --syncthing takes a URL or none.
#include "SyncCommands.h"

namespace tool {

namespace {

constexpr TOption SyncthingOptions[] = {
    {"--syncthing"},
    {"--syncthing-home", "DIR", TComplete::Folders},
};
constexpr TOption FoldOptions[] = {{"--dry-run"}};

// The help of sync lists these itself (favorites sync --help).
constexpr TCommand Init{"init", "init [--syncthing [URL]] [--syncthing-home DIR]", "",
                           SyncthingOptions, SyncInit};
constexpr TCommand Status{"status", "status [--syncthing URL] [--syncthing-home DIR]", "",
                             SyncthingOptions, SyncStatus, TComplete::Nothing, 2};
constexpr TCommand Fold{"fold", "fold [--dry-run]", "", FoldOptions, SyncFold};

constexpr const TCommand* Own[] = {&Init, &Status, &Fold};

} // namespace

extern const TCommand SyncCommand{
    "sync", "sync init|status|fold",
    "share the registry file between machines through\n"
    "Syncthing (see favorites sync --help)",
    {}, RunSync, TComplete::Nothing, 1, true, false, Own};

} // namespace tool
