// favorites sync and its own commands: the rows of the table, and what runs them (Sync.cpp off
// Windows, SyncWindows.cpp on Windows).
#pragma once

#include "Command.h"

namespace tool {

extern const TCommand SyncCommand;

int RunSync(const Args& args);
int SyncInit(const Args& args);
int SyncStatus(const Args& args);
int SyncFold(const Args& args);

} // namespace tool
