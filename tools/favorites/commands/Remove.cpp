// favorites remove: a favorite or an empty group removed.
#include "Command.h"
#include "FavConsts.h"
#include "StringList.h"

namespace tool {

namespace {

int Run(const Args& args) {
    const int id = TakeId(args, 0, "remove");
    ExpectNoMore(args, 1, "remove");
    TFavoriteItems items;
    Load(items);
    const std::string record = FindRecord(items, id, "remove");
    if (items.HasSubItems(record))
        throw ToolError("remove: " + std::string(sHasSubItems));
    // As the Edit dialog deletes: the other children keep their positions.
    items.Items().Delete(items.Items().IndexOf(record));
    Save(items);
    WriteStdout("Removed " + Describe(record) + "\n");
    return 0;
}

} // namespace

extern const TCommand RemoveCommand{
    "remove", "remove ID",
    "remove the favorite or empty group ID",
    {}, Run};

} // namespace tool
