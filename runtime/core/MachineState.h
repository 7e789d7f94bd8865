// What belongs to this machine alone and never travels with the registry file (a file-sync
// engine shares that file): off Windows files in $XDG_STATE_HOME/Quarvel (~/.local/state when
// it is unset), on Windows binary values of the key Software\Quarvel\State.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes kept under `name`; nothing when there are none. Raises Exception when they cannot
// be read.
std::optional<std::string> ReadMachineState(const std::string& name);
// Keeps the bytes under `name`, replacing what was there at once (a temporary file renamed
// over the old one). Raises Exception when they cannot be kept.
void WriteMachineState(const std::string& name, std::string_view bytes);
