// The JSON form of the favorites that list --json and check --json write.
#pragma once

#include "Tool.h"

#include <nlohmann/json.hpp>

namespace tool {

using Json = nlohmann::ordered_json;

// JSON strings are UTF-8; records written on Windows hold 8-bit text.
std::string Text(std::string_view bytes);
// An item's id, kind, type code, alias and path.
Json ItemJson(const TTreeItem& item);
// The same, and whether its file or folder exists (no "exists" for a group).
Json ItemJson(const TTreeItem& item, TExistence& existence);
// The document, indented, on standard output.
void WriteJson(const Json& json);

} // namespace tool
