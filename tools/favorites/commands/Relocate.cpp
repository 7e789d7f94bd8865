// favorites relocate: the favorites below one folder re-pointed to the same places below another.
#include "Command.h"
#include "FavConsts.h"
#include "Paths.h"

#include <filesystem>
#include <optional>

namespace tool {

extern const TCommand RelocateCommand;

namespace {

constexpr TOption Options[] = {{"--dry-run"}};

// Favorites hold full paths, so a folder named relative to the current one is made full; one
// with a leading separator or a drive is taken as it is, on any platform, since values move
// between Windows and here.
std::string FullFolder(const std::string& folder, const std::string& name) {
    if (folder.empty())
        throw ToolError("relocate: " + name + " must name a folder");
    std::string full = folder;
    if (folder.find_first_of("/\\") != 0 && !HasWindowsForm(folder)) {
        try {
            full = AbsolutePath(folder);
        } catch (const std::filesystem::filesystem_error& e) {
            throw ToolError("relocate: cannot make \"" + folder +
                            "\" a full path: " + e.code().message());
        }
    }
    CheckOneLine(full, "relocate", "folder " + name);
    return full;
}

int Run(const Args& args) {
    std::vector<std::string> folders;
    const TCommandLine line(RelocateCommand, args, [&](const std::string& word, bool) {
        if (word.size() > 2 && word.rfind("--", 0) == 0)
            throw ToolError("relocate: unknown option \"" + word + "\"");
        if (folders.size() >= 2)
            UnexpectedArgument("relocate", word);
        folders.push_back(word);
    });
    const bool dryRun = line.Has("--dry-run");
    if (folders.size() < 2)
        throw ToolError("relocate: needs the folders OLD and NEW");
    const std::string from = FullFolder(folders[0], "OLD");
    const std::string to = FullFolder(folders[1], "NEW");

    TFavoriteItems items;
    Load(items);
    TExistence existence;
    std::string report; // written once the change is saved
    int moved = 0, present = 0;
    for (int i = 0; i < items.Items().Count(); ++i) {
        const std::string& record = items.Items()[i];
        const TRecordView view(record);
        if (view.IsGroup())
            continue;
        const std::string_view path = view.Path();
        const std::optional<std::string> target = RelocatePath(path, from, to);
        if (!target || *target == path)
            continue;
        ++moved;
        if (existence.Exists(view.Type(), *target).value_or(false))
            ++present;
        report += ListKindWord(view.Type()) + " \"" + std::string(view.Alias()) +
                  "\": " + std::string(path) + " -> " + *target + "\n";
        items.SetItem(i, RecordWithPath(record, *target));
    }
    if (moved > 0 && !dryRun)
        Save(items);
    report += (dryRun ? "Would re-point " : "Re-pointed ") + std::to_string(moved) +
              (moved == 1 ? " favorite; " : " favorites; ") + std::to_string(present) +
              (present == 1 ? " of them exists on disk." : " of them exist on disk.") +
              (dryRun ? " Nothing saved (--dry-run).\n" : "\n");
    WriteStdout(report);
    return 0;
}

} // namespace

extern const TCommand RelocateCommand{
    "relocate", "relocate OLD NEW [--dry-run]",
    "re-point every favorite under the folder OLD to the\n"
    "same place under NEW ('/' and '\\' alike, letter case\n"
    "ignored for Windows paths); prints each change and how\n"
    "many of them exist; --dry-run saves nothing",
    Options, Run, TComplete::Files};

} // namespace tool
