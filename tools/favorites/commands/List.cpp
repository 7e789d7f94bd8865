// favorites list: the favorites as a tree, each with its id, or as a JSON document.
#include "Command.h"
#include "FavConsts.h"

namespace tool {

extern const TCommand ListCommand;

namespace {

constexpr TOption Options[] = {{"--json"}};

int Run(const Args& args) {
    const TCommandLine line(ListCommand, args);
    const bool json = line.Has("--json");
    TFavoriteItems items;
    Load(items);
    if (json) {
        WriteTreeJson(items);
        return 0;
    }
    TExistence existence;
    TOutput out;
    std::size_t depth = 0;
    WalkTree(
        items, 0,
        [&](const TTreeItem& item) {
            // Each with its id, which add --parent, remove, rename and move take.
            out << std::string(2 * depth, ' ') << ItemLine(item, existence) << "\n";
            if (item.Type == fitGroup)
                ++depth;
        },
        [&](const TTreeItem&) { --depth; });
    out.Flush();
    return 0;
}

} // namespace

extern const TCommand ListCommand{
    "list", "list [--json]",
    "show the favorites as a tree, each with its id;\n"
    "missing files and folders are marked [missing]; with\n"
    "--json the tree as a JSON document (id, kind, type,\n"
    "alias, path, exists, children)",
    Options, Run};

} // namespace tool
