// Reports over the tree: whether favorites exist, and the JSON form of the tree that list and
// check write.
#include "Report.h"
#include "CodePage.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "Paths.h"

#include <nlohmann/json.hpp>

namespace tool {

// JSON strings are UTF-8; records written on Windows hold 8-bit text.
std::string Text(std::string_view bytes) {
    return Utf8FromRecordText(bytes);
}

Json ItemJson(const TTreeItem& item) {
    Json json;
    json["id"] = item.Id;
    json["kind"] = ListKindWord(item.Type);
    json["type"] = item.Type;
    json["alias"] = Text(item.Alias);
    json["path"] = Text(item.Path);
    return json;
}

Json ItemJson(const TTreeItem& item, TExistence& existence) {
    Json json = ItemJson(item);
    if (const std::optional<bool> exists = existence.Exists(item.Type, item.Path))
        json["exists"] = *exists;
    return json;
}

void WriteJson(const Json& json) {
    // JSON is UTF-8 whatever the console shows.
    TOutput out(true);
    out << json.dump(2) << "\n";
    out.Flush();
}

std::optional<bool> TExistence::Exists(int type, std::string_view path) {
    if (type == fitFolder)
        return FProbe.DirectoryExists(std::string(path));
    if (type >= fitProject && type <= fitFile)
        return FProbe.FileExists(std::string(path));
    return std::nullopt;
}

void WriteTreeJson(TFavoriteItems& items) {
    TExistence existence;
    Json root;
    root["lastId"] = items.LastID();
    root["children"] = Json::array();
    // The children arrays of the groups being filled, innermost last.
    std::vector<Json*> open{&root["children"]};
    WalkTree(
        items, 0,
        [&](const TTreeItem& item) {
            Json& added = open.back()->emplace_back(ItemJson(item, existence));
            if (item.Type == fitGroup)
                open.push_back(&(added["children"] = Json::array()));
        },
        [&](const TTreeItem&) { open.pop_back(); });
    WriteJson(root);
}

} // namespace tool
