/*
 * Keeps each named record as a binary value under StateKey through TRegIniFile; a name for which
 * ReadValue gives false counts as no record.
 */
#include "MachineState.h"

#include "Registry.h"

namespace {

const std::string StateKey = "Software\\Quarvel\\State";

} // namespace

std::optional<std::string> ReadMachineState(const std::string& name) {
    TRegIniFile key(StateKey);
    if (!key.ReadValue(name))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = key.ReadBinaryData(name);
    return std::string(bytes.begin(), bytes.end());
}

void WriteMachineState(const std::string& name, std::string_view bytes) {
    TRegIniFile key(StateKey);
    key.WriteBinaryData(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
