// favorites sync on Windows, where the favorites are in the registry itself: no file that
// Syncthing could share.
#include "Tool.h"

namespace tool {

int CmdSync(const Args&) {
    throw ToolError("sync: on Windows the favorites are in the registry, not in a file that "
                    "Syncthing could share");
}

} // namespace tool
