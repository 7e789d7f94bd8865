// What the .reg file modules behind RegFile.h share about the document: the first line of
// each format, and where importing a file takes a value from.
#pragma once

#include "RegFile.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace regfile {

inline constexpr std::string_view HeaderVersion5 = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view HeaderRegedit4 = "REGEDIT4";

// Where importing the file takes a value from: the key section and value index of its last
// mention after the key's last deletion (a "name"=- counts as a mention), and the last live
// section of the key.
struct TValueSite {
    std::optional<std::size_t> Key, Value, LastLiveKey;
};

TValueSite LocateValue(const TRegDocument& doc, std::string_view keyName,
                       std::string_view valueName);

} // namespace regfile
