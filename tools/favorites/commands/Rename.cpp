// favorites rename: a favorite or group given a new alias.
#include "Command.h"

namespace tool {

namespace {

int Run(const Args& args) {
    const int id = TakeId(args, 0, "rename");
    if (args.size() < 2)
        throw ToolError("rename: missing ALIAS");
    ExpectNoMore(args, 2, "rename");
    const std::string& alias = args[1];
    // The alias is checked before anything is loaded, so a bad alias fails without reading or
    // saving.
    CheckOneLine(alias, "rename", "alias");
    TFavoriteItems items;
    Load(items);
    // record is a copy taken before ChangeAlias, so the message describes the record as it was
    // before the rename.
    const std::string record = FindRecord(items, id, "rename");
    items.ChangeAlias(record, alias);
    Save(items);
    WriteStdout("Renamed " + Describe(record) + " to \"" + alias + "\"\n");
    return 0;
}

} // namespace

extern const TCommand RenameCommand{
    "rename", "rename ID ALIAS",
    "give the favorite or group ID a new alias",
    {}, Run};

} // namespace tool
