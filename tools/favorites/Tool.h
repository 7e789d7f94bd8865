// What the favorites tool's source files share: errors, output, loading and saving the stored
// favorites, and the walk over the tree of groups.
#pragma once

#include "FavUtils.h"
#include "Paths.h"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// A refusal or failure of the command: reported as one line, exit status 1 (2 for check).
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output could not be written.
class OutputError : public ToolError {
public:
    using ToolError::ToolError;
};

using Args = std::vector<std::string>;

// Text for the reader, in the records' code page: shown in the console's code page.
void WriteStdout(std::string_view text);
// Bytes as they are.
void WriteStdout(const void* data, std::size_t size);
std::int32_t ParseInt(std::string_view text, const std::string& what);
// Refuses a word the command has no place for: "add: unexpected argument "x"".
[[noreturn]] void UnexpectedArgument(std::string_view command, const std::string& word);
void ExpectNoMore(const Args& args, std::size_t used, const std::string& command);
// Takes "--name VALUE" or "--name=VALUE" at args[i]; true when it matched.
bool TakeOption(const Args& args, std::size_t& i, std::string_view name, std::string& value);
// The store's kind words, plus "Group" and "Type N" for the other codes.
std::string ListKindWord(int type);
// An item as the tool names it, with the id the commands take: Unit "Main" (id 12).
std::string ItemLabel(int type, std::string_view alias, int id);

// Loads the stored favorites; any error ends the command before anything is written.
void Load(TFavoriteItems& items);
// Stores the favorites a command changed; returns what the save did.
TSaveReport Save(TFavoriteItems& items);
// Notes that the command's change is stored: from then on a confirmation that cannot be
// printed is no failure of the command.
void NoteStored();
// The exit status of a failure of the running command: 1, or what the command says.
extern int gFailureStatus;
// Reports what a save did besides storing the value, and notes that the command's change is
// stored: from then on a confirmation that cannot be printed is no failure of the command.
void Report(const TSaveReport& report);

// Standard output through a buffer: a long listing goes out in a few large writes. What
// is not flushed when it goes is dropped. Text by default; `bytes` for what a program reads
// back as it is (JSON in UTF-8, decoded records).
class TOutput {
public:
    explicit TOutput(bool bytes = false) : FBytes(bytes) { FBuffer.reserve(Capacity); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
    TOutput& operator<<(std::string_view text) {
        FBuffer += text;
        if (FBuffer.size() >= Capacity)
            Flush();
        return *this;
    }
    void Flush() {
        if (FBytes)
            WriteStdout(FBuffer.data(), FBuffer.size());
        else
            WriteStdout(FBuffer);
        FBuffer.clear();
    }

private:
    static constexpr std::size_t Capacity = 1 << 16;
    bool FBytes;
    std::string FBuffer;
};

// Whether favorites' files and folders exist.
class TExistence {
public:
    // For a file (types 0 to 3) or a folder (type 4); nothing for a group or an unknown type.
    std::optional<bool> Exists(int type, std::string_view path);
    bool Missing(int type, std::string_view path) { return Exists(type, path) == false; }

private:
    TPathProbe FProbe;
};

// One item of the tree, as the walk hands it over.
struct TTreeItem {
    int Type = 0;
    int Id = 0;
    int Parent = 0;
    std::string_view Path;
    std::string_view Alias;
};

// An item as list shows it: its label, its path, and " [missing]" when its file or folder
// does not exist.
std::string ItemLine(const TTreeItem& item, TExistence& existence);

// Calls enter(item) for every item under group `id`, depth first in position order; a group's
// members come between enter and leave(item) of the group (the store's walk and loop guard).
template <class Enter, class Leave>
void WalkTree(TFavoriteItems& items, int id, Enter&& enter, Leave&& leave) {
    const auto item = [](const TRecordView& record) {
        return TTreeItem{record.Type(), record.Id(), record.Parent(), record.Path(), record.Alias()};
    };
    items.WalkTree(
        id, [&](const TRecordView& record, bool) { enter(item(record)); },
        [&](const TRecordView& record) { leave(item(record)); });
}

// Writes the tree (ids, kinds, type codes, aliases, paths, existence) as a JSON document.
void WriteTreeJson(TFavoriteItems& items);

// Standard input: all of it, or its lines without their line ends.
std::vector<std::uint8_t> ReadStdin();
std::vector<std::string> ReadStdinLines();
// The program was started with standard output closed.
extern bool gStdoutClosed;
// The command's change is stored.
extern bool gChangeStored;

// The registry key of the stored value.
std::string ValueKey();
// The stored value's bytes as they are.
std::vector<std::uint8_t> StoredBytes();
// Stores checked bytes as the value, after checking that the current value loads; `source`
// names where the bytes came from.
void StoreValidated(const std::vector<std::uint8_t>& bytes, const std::string& source);
// Whether a record of that id is a group.
bool IsGroup(const TFavoriteItems& items, int id);
// "12 favorites, 3 groups"
std::string Counts(const TFavoriteItems& items);
// A backup named on the command line: "N" of this registry file's backups, or "old-N" of
// those in the shared folder from before backups were kept per registry file.
inline constexpr std::string_view SharedTag = "old-";

// What the commands that change one favorite share.
std::string Describe(std::string_view record);
std::string FindRecord(const TFavoriteItems& items, int id, const std::string& command);
int TakeId(const Args& args, std::size_t i, const std::string& command);
void CheckOneLine(std::string_view text, const std::string& command, const std::string& what);

} // namespace tool
