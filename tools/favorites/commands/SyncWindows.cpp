// favorites sync on Windows, where the favorites are in the registry itself: no file that
// Syncthing could share.
#include "SyncCommands.h"

namespace tool {

int RunSync(const Args&) {
    throw ToolError("sync: on Windows the favorites are in the registry, not in a file that "
                    "Syncthing could share");
}

// Never reached: RunSync refuses first.
int SyncInit(const Args& args) {
    return RunSync(args);
}
int SyncStatus(const Args& args) {
    return RunSync(args);
}
int SyncFold(const Args& args) {
    return RunSync(args);
}

} // namespace tool
