// The .reg file writer's lines, for the writer of whole files and for changing one value in
// place. Part of the .reg file modules behind RegFile.h.
#pragma once

#include "RegFile.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace regfile {

// What follows "name=" in a value line that has `column` characters before it. Raises
// ERegistryException for a string that cannot be written on one line.
void AppendValueData(std::string& out, std::size_t column, const TRegValue& value,
                     std::string_view eol);
// A value's line (its continuation lines too), without the last line end.
void AppendValueLine(std::string& out, const TRegValue& value, std::string_view eol);
// Raises ERegistryException for a key name that cannot be written in a key line.
void CheckKeyName(const TRegKey& key);

} // namespace regfile
