// favorites move: a favorite or group moved into another group.
#include "Command.h"
#include "FavConsts.h"

#include <optional>
#include <set>

namespace tool {

extern const TCommand MoveCommand;

namespace {

constexpr TOption Options[] = {{"--parent", "GROUP", TComplete::GroupIds}};

// True when `group` is `id` or lies inside it, following the parents up to the top level.
bool IsInside(const TFavoriteItems& items, int group, int id) {
    // seen ends the walk if the parent links form a loop: a group met a second time stops it with
    // false instead of looping forever.
    std::set<int> seen;
    while (group != 0 && seen.insert(group).second) {
        if (group == id)
            return true;
        const std::string* record = items.FindItem(group);
        if (!record)
            return false; // a broken chain ends nowhere near `id`
        // Example: moving group 5 into group 9, whose parent is 5, visits 9 and then 5, which
        // equals id, so the move is refused.
        group = TRecordView(*record).Parent();
    }
    return false;
}

int Run(const Args& args) {
    std::optional<int> id;
    const TCommandLine line(MoveCommand, args, [&](const std::string& word, bool) {
        // The first word that does not start with "--" becomes the ID, so "-5" is still read as an
        // ID; a second such word, or any other "--word", is unexpected.
        if (!id && !(word.size() > 1 && word[0] == '-' && word[1] == '-'))
            id = ParseInt(word, "ID");
        else
            UnexpectedArgument("move", word);
    });
    if (!id)
        throw ToolError("move: missing ID");
    if (!line.Has("--parent"))
        throw ToolError("move: missing --parent GROUP");
    const std::string parentText = line.Value("--parent");
    const int parent = ParseInt(parentText, "--parent");

    TFavoriteItems items;
    Load(items);
    const std::string record = FindRecord(items, *id, "move");
    // Parent 0 is the top level and has no record; any other parent must be an existing record
    // that is a group.
    if (parent != 0 && !TRecordView(FindRecord(items, parent, "move")).IsGroup())
        throw ToolError("move: there is no group with id " + std::to_string(parent));
    // Only a group can end up inside itself, so a plain favorite skips this walk.
    if (TRecordView(record).IsGroup() && IsInside(items, parent, *id))
        throw ToolError("move: a group cannot move into itself or one of its own members");
    const int position = items.MoveItem(record, parent);
    Save(items);
    WriteStdout("Moved " + Describe(record) + " to group " + std::to_string(parent) +
                ", position " + std::to_string(position) + "\n");
    return 0;
}

} // namespace

extern const TCommand MoveCommand{
    "move", "move ID --parent GROUP",
    "move the favorite or group ID into group GROUP (0, the\n"
    "top level), in front of its first member of a later\n"
    "kind",
    Options, Run};

} // namespace tool
