// favorites add: a file or folder added under a group, with the alias it is given.
#include "Command.h"
#include "FavConsts.h"
#include "Paths.h"
#include "StringList.h"

#include <filesystem>

namespace tool {

// Declared ahead because Run hands AddCommand to TCommandLine, while AddCommand's definition at
// the end refers to Run.
extern const TCommand AddCommand;

namespace {

// --parent takes a group id and completes with the stored group ids; --alias takes free text.
constexpr TOption Options[] = {
    {"--parent", "ID", TComplete::GroupIds},
    {"--alias", "TEXT"},
};

int Run(const Args& args) {
    std::string alias, path;
    bool havePath = false;
    // Gets each word that is not a declared option. Before "--", a word of two or more characters
    // starting with '-' is an unknown option, so a lone "-" still counts as a path. A second path
    // is rejected, so exactly one PATH is accepted.
    const TCommandLine line(AddCommand, args, [&](const std::string& word, bool optionsEnded) {
        if (!optionsEnded && word.size() > 1 && word[0] == '-')
            throw ToolError("add: unknown option \"" + word + "\"");
        if (havePath)
            UnexpectedArgument("add", word);
        path = word;
        havePath = true;
    });
    if (!havePath)
        throw ToolError("add: missing PATH");
    // With no --parent the item goes to the top level, id 0. The text is parsed only after all
    // options are read, so a bad value fails with its option's name.
    const std::string parentText = line.Value("--parent", "0");
    const bool haveAlias = line.Has("--alias");
    if (haveAlias)
        alias = line.Value("--alias");
    const int parent = ParseInt(parentText, "--parent");

    TFavoriteItems items;
    Load(items);
    // Id 0 needs no lookup, since it is the top level. Any other id must name a group among the
    // loaded items, not a file or folder.
    if (parent != 0 && !IsGroup(items, parent))
        throw ToolError("add: there is no group with id " + std::to_string(parent));
    // The '|' test runs twice: here on the path as typed, and again after AbsolutePath. The
    // absolute form adds the directories above it, which can bring in a '|' the typed path did not
    // have.
    if (path.find('|') != std::string::npos)
        throw ToolError("add: the path must not contain '|'");
    // The folder test comes first, so a directory gets fitFolder. Anything else must exist as a
    // file.
    const bool folder = DirectoryExists(path);
    if (!folder && !FileExists(path))
        throw ToolError("add: \"" + path + "\" does not exist");
    // Favorites are opened later from anywhere, so they hold absolute paths.
    try {
        path = AbsolutePath(path);
    } catch (const std::filesystem::filesystem_error&) {
        // Kept as given: it names an existing file all the same.
    }
    if (path.find('|') != std::string::npos)
        throw ToolError("add: the full path \"" + path + "\" contains '|'");
    // Without --alias, the alias is the last name in the path. For a folder, one trailing
    // separator is dropped first, so that the folder's own name is what is taken.
    if (!haveAlias)
        alias = ExtractFileName(folder ? ExcludeOneTrailingSeparator(path) : path);
    // This covers both an explicit blank --alias and a name derived as blank.
    if (IsBlank(alias))
        throw ToolError("add: " + std::string(sErrorAlias));
    if (alias.find('|') != std::string::npos)
        throw ToolError("add: the alias must not contain '|'");
    if (alias.find_first_of("\r\n") != std::string::npos ||
        path.find_first_of("\r\n") != std::string::npos)
        throw ToolError("add: the alias and the path must be on one line");

    const int type = folder ? fitFolder : GetFileItemType(path);
    const TAddRequest request{type, alias, path, {}};
    // AddItems can change the id passed to it (add-request compares it afterwards). Passing a copy
    // keeps parent intact for the message.
    int parentId = parent;
    items.AddItems(parentId, request);
    // Taken right after AddItems, LastID is the new item's id. StoredId then maps it to the id it
    // has after Save, which a merge may have changed.
    const std::int32_t id = items.LastID();
    const TSaveReport report = Save(items);
    WriteStdout("Added " + ListKindWord(type) + " \"" + alias + "\" with id " +
                std::to_string(report.StoredId(id)) + " to group " + std::to_string(parent) + "\n");
    return 0;
}

} // namespace

extern const TCommand AddCommand{
    "add", "add [--parent ID] [--alias TEXT] PATH",
    "add a file or folder under group ID (default 0, the top\n"
    "level); the alias defaults to the file or folder name",
    Options, Run, TComplete::Files, 1, false, true};

} // namespace tool
