// favorites: the favorites store from the command line. Works on the same registry value as
// the add-in (the registry file off Windows), so favorites can be listed, added, moved
// between machines as .reg files, and their stored bytes inspected.
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "FavUtils.h"
#include "Paths.h"
#include "RegFile.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "StandardStreams.h"
#include "StringList.h"
#include "Tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tool {

constexpr std::string_view Usage =
    R"(Usage: favorites [--registry FILE] COMMAND [ARGUMENTS]

Works on the favorites stored in the registry value HKEY_CURRENT_USER\Favorites\Items.
Off Windows the registry is the file given by --registry, else $QUARVEL_REGISTRY, else
$XDG_CONFIG_HOME/Quarvel/HKEY_CURRENT_USER.reg.

Commands:
  list [--json]               show the favorites as a tree, each with its id;
                              missing files and folders are marked [missing]; with
                              --json the tree as a JSON document (id, kind, type,
                              alias, path, exists, children)
  check [--json]              list the favorites whose file or folder is missing,
                              with their groups, and the records that break the
                              record rules; exit status 0 when all is well, 1 when
                              some are missing or broken, 2 on an error
  add [--parent ID] [--alias TEXT] PATH
                              add a file or folder under group ID (default 0, the top
                              level); the alias defaults to the file or folder name
  add-request [--parent ID]   pass an add request read from standard input (type code,
                              alias, then the path or the group's files, one per line)
                              to the collection; prints the position and the parent id
  encode                      read LastID and one record per line from standard input,
                              write the stored value's bytes to standard output
  decode                      the reverse: bytes in, LastID and records out
  export-value                write the stored value's bytes to standard output
  import-value                store the bytes read from standard input as the value
  export-reg FILE             write the value to FILE in the registry editor's format
  import-reg FILE             store the value read from a registry editor file
  remove ID                   remove the favorite or empty group ID
  rename ID ALIAS             give the favorite or group ID a new alias
  move ID --parent GROUP      move the favorite or group ID into group GROUP (0, the
                              top level), in front of its first member of a later
                              kind
  relocate OLD NEW [--dry-run]
                              re-point every favorite under the folder OLD to the
                              same place under NEW ('/' and '\' alike, letter case
                              ignored for Windows paths); prints each change and how
                              many of them exist; --dry-run saves nothing
  repair                      recover the records of a stored value that cannot be
                              read, or mend records that break the record rules,
                              and store them as a clean value; it reads a registry
                              file damaged around the value, and every copy of it
  backups                     list the backups of the stored value, newest first;
                              then, marked old-N, backups from before they were
                              kept per registry file (of any registry file in its
                              folder)
  restore [N]                 put backup N (default 1, the newest) back; old-N
                              puts back the older backup old-N
  sync init|status|fold       share the registry file between machines through
                              Syncthing (see favorites sync --help)

Values and add requests are checked at the door: a record has six fields, a
9-digit parent, a position of digits, a type 0 to 5 and a positive id used once;
no '|', CR, LF or NUL in a path or an alias; every parent is 0 or a group, and no
group holds itself; LastID is not below any id. LastID never goes down, so no id
is issued twice.

Every command that changes the stored value keeps the value it replaces as a backup
first, in a folder of the registry file's own (off Windows backups/NAME beside the
registry file NAME); kept are the newest 20 and the newest of each of the last 48
hours and of each of the last 30 days. A change stored meanwhile by another program
(an IDE) is merged, not lost. Saves take turns through a lock (FILE.lock beside the
registry file); a save that waits 10 seconds for it writes nothing and fails. Reading
commands write nothing.

Options:
  --registry FILE             use FILE as the registry (off Windows); a registry
                              file is a regular file of at most 64 MB, and one
                              without write permission is not replaced
  --help                      show this help
  --version                   show the program's name and version

Every failure prints one line on standard error, leaves the stored favorites as they
were and exits with status 1 (check: 2). A change that is stored stays done when its
confirmation cannot be printed: a note on standard error, and status 0.
)";

// Reads to the end, straight into the result. A file's size is known beforehand: one buffer
// of that size then takes it all, where a growing one would copy it again and again into
// fresh pages, which costs more than the reading itself.
std::vector<std::uint8_t> ReadAll(std::FILE* f, const std::string& what) {
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size) + 1); // + 1: room to see the end
    for (;;) {
        if (bytes.size() == bytes.capacity())
            bytes.reserve(std::max<std::size_t>(2 * bytes.capacity(), 1 << 16));
        const std::size_t used = bytes.size();
        bytes.resize(bytes.capacity());
        const std::size_t n = std::fread(bytes.data() + used, 1, bytes.size() - used, f);
        bytes.resize(used + n);
        if (n == 0)
            break;
    }
    if (std::ferror(f))
        throw ToolError("cannot read " + what);
    return bytes;
}

std::vector<std::uint8_t> ReadStdin() {
    return ReadAll(stdin, "standard input");
}

// Lines of standard input without their line ends (a CR before the LF goes too); a last
// line without a line end counts, an empty input has no lines.
std::vector<std::string> ReadStdinLines() {
    const std::vector<std::uint8_t> bytes = ReadStdin();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// The program was started with standard output closed (its number is held by the null
// device meanwhile).
bool gStdoutClosed = false;
// The command's change is stored.
bool gChangeStored = false;

void WriteStdout(const void* data, std::size_t size) {
    if (gStdoutClosed)
        throw OutputError("cannot write to standard output: it is closed");
    if ((size > 0 && std::fwrite(data, 1, size, stdout) != size) || std::fflush(stdout) != 0)
        throw OutputError("cannot write to standard output: " + std::string(std::strerror(errno)));
}

void WriteStdout(std::string_view text) {
    WriteStdout(text.data(), text.size());
}

std::int32_t ParseInt(std::string_view text, const std::string& what) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw ToolError(what + " must be a whole number, not \"" + std::string(text) + "\"");
    return value;
}

// The store's kind words, plus the ones a listing needs.
std::string ListKindWord(int type) {
    if (type == fitGroup)
        return "Group";
    const std::string word = KindWord(type);
    return word.empty() ? "Type " + std::to_string(type) : word;
}

std::string ItemLabel(int type, std::string_view alias, int id) {
    return ListKindWord(type) + " \"" + std::string(alias) + "\" (id " + std::to_string(id) + ")";
}

std::string ValueKey() {
    return TFavoriteItems().RegistryKeyName();
}

// Loads the stored favorites; any error ends the command before anything is written.
void Load(TFavoriteItems& items) {
    try {
        items.LoadFromReg();
    } catch (const EReadError& e) {
        throw ToolError("the stored favorites (" + ValueKey() + "\\" + std::string(sFavIdent) +
                        ") cannot be read: " + e.Message() + ". " + RepairHint());
    }
}

// "alias \"Home\"", "group 12": a record field as a clash line names it.
std::string FieldText(TRecordField field, const std::string& value) {
    switch (field) {
    case TRecordField::Parent:
        return "group " + std::to_string(GetIntPart(value, 0, '|'));
    case TRecordField::Type:
        return "type " + std::to_string(GetIntPart(value, 0, '|'));
    case TRecordField::Path:
        return "path \"" + value + "\"";
    default:
        return "alias \"" + value + "\"";
    }
}

std::string KeptIn(const std::string& backup) {
    return backup.empty() ? "could not be kept (see below)" : "is kept in " + backup;
}

// One line on a clash between this command's changes and another program's.
std::string ClashLine(const TMergeClash& clash, const TSaveReport& report) {
    const std::string item = "favorites: item " + std::to_string(clash.Id) + ": ";
    switch (clash.Kind) {
    case TMergeClash::BothChanged:
        return item + "took this command's " + FieldText(clash.Field, clash.Taken) +
               "; the other program's " + FieldText(clash.Field, clash.Other) + " " +
               KeptIn(report.StoredBackup);
    case TMergeClash::MineDeleted:
        return item + "removed, though another program had changed it meanwhile; its changed "
                      "record " +
               KeptIn(report.StoredBackup);
    case TMergeClash::TheirsDeleted:
        break;
    }
    return item + "another program removed it meanwhile, so this command's change gave way; it " +
           KeptIn(report.OwnBackup);
}

// Tells on standard error what the user should know about a save that succeeded: that it
// merged with changes stored meanwhile, each clash, a backup that could not be kept.
// The command's change is stored: a reader of its confirmation that has gone is reported,
// not fatal, from now on.
void NoteStored() {
    gChangeStored = true;
    ReportBrokenPipes();
}

void Report(const TSaveReport& report) {
    NoteStored();
    constexpr std::size_t ClashesShown = 10;
    std::string note;
    for (const std::string& line : report.Folded)
        note += "favorites: " + line + "\n";
    if (report.Merged)
        note += "favorites: merged with changes another program stored meanwhile\n";
    for (std::size_t i = 0; i < report.Clashes.size() && i < ClashesShown; ++i)
        note += ClashLine(report.Clashes[i], report) + "\n";
    if (report.Clashes.size() > ClashesShown)
        note += "favorites: and " + std::to_string(report.Clashes.size() - ClashesShown) +
                " more clash(es)\n";
    if (!report.BackupError.empty())
        note += "favorites: warning: saved, but the value replaced could not be kept as a "
                "backup: " +
                report.BackupError + "\n";
    std::fputs(note.c_str(), stderr);
}

// Saves a loaded collection; every command that changes the favorites saves through here.
TSaveReport Save(TFavoriteItems& items) {
    TSaveReport report = items.SaveToReg();
    Report(report);
    return report;
}

std::vector<std::uint8_t> StoredBytes() {
    TRegistryStream stream;
    stream.LoadFromRegistry(TFavoriteItems().GetSection(), std::string(sFavIdent));
    return stream.Bytes();
}

// Stores bytes that decode and keep the record rules, with LastID raised to what the stored
// value has issued, so that no id is issued twice. `source` names where the bytes came from;
// `into` gets what is stored.
TSaveReport StoreChecked(const std::vector<std::uint8_t>& bytes, const std::string& source,
                         TFavoriteItems& into) {
    const std::string section = into.GetSection();
    // The value checked is the value replaced.
    const TRegistryLock lock(section);
    if (bytes.empty())
        throw ToolError(source + " holds no bytes");
    try {
        ReadFavoriteStream(bytes, into);
    } catch (const EReadError& e) {
        throw ToolError(source + " cannot be read: " + e.Message());
    }
    const std::vector<TRuleBreak> breaks = CheckRecordRules(into.Items().Lines(), into.LastID());
    if (!breaks.empty())
        throw ToolError(source + " breaks the record rules: " + DescribeRuleBreak(breaks.front()));
    // A value of another type holds no ids.
    const std::optional<TRegValue> stored = TRegIniFile(section).ReadValue(std::string(sFavIdent));
    const std::int32_t floor =
        stored && stored->Kind == TRegValueKind::Binary ? GreatestIdStored(stored->Data) : 0;
    if (floor <= into.LastID())
        return ReplaceStoredValue(section, bytes);
    into.SetLastID(floor);
    return ReplaceStoredValue(section, WriteFavoriteStream(into));
}

// Stores bytes that StoreChecked accepts, after checking that the current value loads.
void StoreValidated(const std::vector<std::uint8_t>& bytes, const std::string& source) {
    TFavoriteItems current;
    const TRegistryLock lock(current.GetSection());
    Load(current);
    TFavoriteItems stored;
    Report(StoreChecked(bytes, source, stored));
}

// ---- Commands ------------------------------------------------------------------------------

using Args = std::vector<std::string>;

void ExpectNoMore(const Args& args, std::size_t used, const std::string& command) {
    if (args.size() > used)
        throw ToolError(command + ": unexpected argument \"" + args[used] + "\"");
}

// Takes "--name VALUE" or "--name=VALUE" at args[i]; true when it matched.
bool TakeOption(const Args& args, std::size_t& i, std::string_view name, std::string& value) {
    const std::string_view arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            throw ToolError(std::string(name) + " needs a value");
        value = args[++i];
        return true;
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

bool JsonOption(const Args& args, const std::string& command) {
    for (const std::string& arg : args)
        if (arg != "--json")
            throw ToolError(command + ": unexpected argument \"" + arg + "\"");
    return !args.empty();
}

int CmdList(const Args& args) {
    const bool json = JsonOption(args, "list");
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
            out << std::string(2 * depth, ' ') << ItemLabel(item.Type, item.Alias, item.Id);
            if (!item.Path.empty())
                out << " " << item.Path;
            if (item.Type == fitGroup)
                ++depth;
            if (existence.Missing(item.Type, item.Path))
                out << " [missing]";
            out << "\n";
        },
        [&](const TTreeItem&) { --depth; });
    out.Flush();
    return 0;
}

bool IsGroup(const TFavoriteItems& items, int id) {
    for (const std::string& record : items.Items())
        if (GetIntPart(record, 3, '|') == id && GetIntPart(record, 2, '|') == fitGroup)
            return true;
    return false;
}

int CmdAdd(const Args& args) {
    std::string parentText = "0", alias, path;
    bool haveAlias = false, havePath = false, optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (TakeOption(args, i, "--parent", parentText))
                continue;
            if (TakeOption(args, i, "--alias", alias)) {
                haveAlias = true;
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-')
                throw ToolError("add: unknown option \"" + arg + "\"");
        }
        if (havePath)
            throw ToolError("add: unexpected argument \"" + arg + "\"");
        path = arg;
        havePath = true;
    }
    if (!havePath)
        throw ToolError("add: missing PATH");
    const int parent = ParseInt(parentText, "--parent");

    TFavoriteItems items;
    Load(items);
    if (parent != 0 && !IsGroup(items, parent))
        throw ToolError("add: there is no group with id " + std::to_string(parent));
    if (path.find('|') != std::string::npos)
        throw ToolError("add: the path must not contain '|'");
    const bool folder = DirectoryExists(path);
    if (!folder && !FileExists(path))
        throw ToolError("add: \"" + path + "\" does not exist");
    // Favorites are opened later from anywhere, so they hold absolute paths.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec)
        path = absolute.lexically_normal().string();
    if (path.find('|') != std::string::npos)
        throw ToolError("add: the full path \"" + path + "\" contains '|'");
    if (!haveAlias)
        alias = ExtractFileName(folder ? ExcludeOneTrailingSeparator(path) : path);
    if (IsBlank(alias))
        throw ToolError("add: " + std::string(sErrorAlias));
    if (alias.find('|') != std::string::npos)
        throw ToolError("add: the alias must not contain '|'");
    if (alias.find_first_of("\r\n") != std::string::npos ||
        path.find_first_of("\r\n") != std::string::npos)
        throw ToolError("add: the alias and the path must be on one line");

    const int type = folder ? fitFolder : GetFileItemType(path);
    const TAddRequest request{type, alias, path, {}};
    int parentId = parent;
    items.AddItems(parentId, request);
    const std::int32_t id = items.LastID();
    const TSaveReport report = Save(items);
    WriteStdout("Added " + ListKindWord(type) + " \"" + alias + "\" with id " +
                std::to_string(report.StoredId(id)) + " to group " + std::to_string(parent) + "\n");
    return 0;
}

int CmdAddRequest(const Args& args) {
    std::string parentText = "0";
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!TakeOption(args, i, "--parent", parentText))
            throw ToolError("add-request: unexpected argument \"" + args[i] + "\"");
    int parentId = ParseInt(parentText, "--parent");
    TStringList request(ReadStdinLines());
    // The alias and the paths become record fields: the store would cut them at a '|'.
    for (int i = 1; i < request.Count(); ++i) {
        if (request[i].find_first_of(std::string_view("|\r\n\0", 4)) == std::string::npos)
            continue;
        TRuleBreak line{i, request[i], "it holds '|', CR, LF or NUL"};
        throw ToolError("add-request: the request's " +
                        DescribeRuleBreak(line).replace(0, 6, "line"));
    }
    TFavoriteItems items;
    Load(items);
    const int before = items.Items().Count();
    const int requestParent = parentId;
    // The item added, a group too, takes the next id.
    const std::int32_t firstNewId = items.GreatestId() + 1;
    int position = items.AddItems(parentId, TAddRequest::FromLines(request));
    // The records it made are the last ones; breaks of the stored value are check's to report.
    for (TRuleBreak rule : CheckRecordRules(items.Items().Lines(), items.LastID())) {
        if (rule.Index >= before) {
            rule.Index -= before;
            throw ToolError("add-request: the request's " + DescribeRuleBreak(rule));
        }
    }
    const TSaveReport report = Save(items);
    // A merge with another writer's changes may have given the new item another id and
    // another place: what is printed is what was stored.
    const std::int32_t newId = report.StoredId(firstNewId);
    if (parentId != requestParent)
        parentId = newId;
    if (const std::string* stored = items.FindItem(newId))
        position = GetIntPart(*stored, 1, '|');
    WriteStdout(std::to_string(position) + "\n" + std::to_string(parentId) + "\n");
    return 0;
}

int CmdEncode(const Args& args) {
    ExpectNoMore(args, 0, "encode");
    std::vector<std::string> lines = ReadStdinLines();
    if (lines.empty())
        throw ToolError("encode: the first line must hold LastID");
    TFavoriteItems items;
    items.SetLastID(ParseInt(lines.front(), "LastID"));
    lines.erase(lines.begin());
    items.SetItems(TStringList(std::move(lines)));
    const std::vector<std::uint8_t> bytes = WriteFavoriteStream(items);
    WriteStdout(bytes.data(), bytes.size());
    return 0;
}

int CmdDecode(const Args& args) {
    ExpectNoMore(args, 0, "decode");
    const std::vector<std::uint8_t> bytes = ReadStdin();
    TFavoriteStreamView value;
    try {
        // The records go out straight from the bytes read: no copy of each.
        value = ViewFavoriteStream(bytes);
    } catch (const EReadError& e) {
        throw ToolError("decode: standard input cannot be read: " + e.Message());
    }
    TOutput out;
    out << std::to_string(value.LastID.value_or(0)) << "\n";
    if (value.Items)
        for (const std::string_view record : *value.Items)
            out << record << "\n";
    out.Flush();
    return 0;
}

int CmdExportValue(const Args& args) {
    ExpectNoMore(args, 0, "export-value");
    const std::vector<std::uint8_t> bytes = StoredBytes();
    WriteStdout(bytes.data(), bytes.size());
    return 0;
}

int CmdImportValue(const Args& args) {
    ExpectNoMore(args, 0, "import-value");
    StoreValidated(ReadStdin(), "import-value: standard input");
    return 0;
}

int CmdExportReg(const Args& args) {
    if (args.empty())
        throw ToolError("export-reg: missing FILE");
    ExpectNoMore(args, 1, "export-reg");
    // The export holds the one key; written over the registry file it would drop every other.
    if (IsRegistryFile(args[0]))
        throw ToolError("export-reg: \"" + args[0] +
                        "\" is the registry file itself; export to another file");
    const std::vector<std::uint8_t> bytes = StoredBytes();
    TRegDocument document;
    document.AddKey(ValueKey());
    if (!bytes.empty()) {
        TRegValue value;
        value.Name = std::string(sFavIdent);
        value.Kind = TRegValueKind::Binary;
        value.Data = bytes;
        document.SetValue(ValueKey(), std::move(value));
    }
    SaveRegFile(args[0], document);
    return 0;
}

int CmdImportReg(const Args& args) {
    if (args.empty())
        throw ToolError("import-reg: missing FILE");
    ExpectNoMore(args, 1, "import-reg");
    const std::string& file = args[0];
    if (!FileExists(file))
        throw ToolError("import-reg: \"" + file + "\" does not exist");
    const TRegDocument document = LoadRegFile(file);
    const TRegValue* value = document.FindValue(ValueKey(), sFavIdent);
    if (!value || value->Kind != TRegValueKind::Binary)
        throw ToolError("import-reg: \"" + file + "\" holds no binary value \"" +
                        std::string(sFavIdent) + "\" under [" + ValueKey() + "]");
    StoreValidated(value->Data, "import-reg: the value in \"" + file + "\"");
    return 0;
}

// "12 favorites, 3 groups"
std::string Counts(const TFavoriteItems& items) {
    int groups = 0;
    for (const std::string& record : items.Items())
        groups += GetIntPart(record, 2, '|') == fitGroup ? 1 : 0;
    return std::to_string(items.Items().Count() - groups) + " favorites, " +
           std::to_string(groups) + " groups";
}

// The bytes of a stored value of any type, as far as a repair can use them.
std::vector<std::uint8_t> ValueBytes(const TRegValue& value) {
    switch (value.Kind) {
    case TRegValueKind::String:
        return std::vector<std::uint8_t>(value.Text.begin(), value.Text.end());
    case TRegValueKind::DWord:
        return {static_cast<std::uint8_t>(value.Number), static_cast<std::uint8_t>(value.Number >> 8),
                static_cast<std::uint8_t>(value.Number >> 16),
                static_cast<std::uint8_t>(value.Number >> 24)};
    default:
        return value.Data;
    }
}

// True when the value is a binary value that loads; the collection is then filled.
bool Decodes(const TRegValue& value, TFavoriteItems& items) {
    if (value.Kind != TRegValueKind::Binary || value.Data.empty())
        return false;
    try {
        ReadFavoriteStream(value.Data, items);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

// The registry file as it was, kept beside the backups before a repair rewrites it.
std::string KeepDamagedFile(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path folder = BackupFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int n = 1;; ++n) {
        const fs::path copy =
            folder / (fs::path(file).filename().string() + ".damaged-" + std::to_string(n));
        if (fs::exists(copy, ec))
            continue;
        if (!fs::copy_file(file, copy, ec))
            throw ToolError("repair: cannot keep a copy of \"" + file + "\": " + ec.message());
        return copy.string();
    }
}

// Every copy of the stored value, the one in use last. A registry file that no longer parses
// (trailing NULs, garbage lines) is first rewritten without its unreadable lines, kept as it
// was; `note` then says so.
std::vector<TRegValue> StoredCopies(const std::string& section, std::string& note) {
    const std::string name(sFavIdent);
    const std::string key = "HKEY_CURRENT_USER\\" + RegistrySubKey(section);
    std::optional<TRegValue> value;
    try {
        value = TRegIniFile(section).ReadValue(name);
    } catch (const ERegistryException&) {
        // Only a registry file can hold text that does not parse.
        const std::string file = RegistryFile();
        try {
            LoadRegFile(file);
        } catch (const ERegistryException&) {
            TRegDocument document;
            int dropped = 0;
            // An odd file (a pipe, a device, one over the limit) is refused as reading refuses it.
            const std::vector<std::uint8_t> bytes = ReadRegFileBytes(file);
            try {
                document = ParseDamagedRegFile(bytes, dropped);
            } catch (const ERegistryException&) {
                throw ToolError("repair: the registry file \"" + file +
                                "\" cannot be read, not even in part");
            }
            const std::string kept = KeepDamagedFile(file);
            SaveRegFile(file, document);
            NoteStored();
            note = "; dropped " + std::to_string(dropped) + " unreadable line(s) of " + file +
                   ", which is kept as it was in " + kept;
            return ValueCopies(document, key, name);
        }
        throw;
    }
    if (!value)
        return {};
    // The registry file may hold the value more than once; a registry holds it once.
    try {
        std::vector<TRegValue> copies = ValueCopies(LoadRegFile(RegistryFile()), key, name);
        if (!copies.empty() && copies.back() == *value)
            return copies;
    } catch (const ERegistryException&) {
    }
    return {*value};
}

int CmdRepair(const Args& args) {
    ExpectNoMore(args, 0, "repair");
    const std::string section = TFavoriteItems().GetSection();
    // The value repaired is the value replaced: no other writer comes in between.
    const TRegistryLock lock(section);
    std::string note;
    const std::vector<TRegValue> copies = StoredCopies(section, note);
    // The copy to keep: the last whole one that keeps the rules, else the last whole one,
    // else the one that gives the most records. Ids issued by any copy are not issued again.
    std::int32_t floor = 0;
    int chosen = -1, chosenRank = -1;
    TRepairOutcome outcome;
    TFavoriteItems repaired;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::vector<std::uint8_t> bytes = ValueBytes(copies[i]);
        if (bytes.empty())
            continue;
        TFavoriteItems items;
        TRepairOutcome got;
        int rank = 0;
        if (Decodes(copies[i], items)) {
            floor = std::max(floor, items.GreatestId()); // before a repair renumbers
            rank = CheckRecordRules(items.Items().Lines(), items.LastID()).empty() ? 2 : 1;
            if (rank == 1)
                got = RepairFavorites(items.Items().Lines(), items.LastID(), items);
            else
                got.Recovered = got.Seen = items.Items().Count();
        } else {
            got = RepairFavoriteStream(bytes, items);
            floor = std::max(floor, items.GreatestId());
        }
        if (rank > chosenRank ||
            (rank == chosenRank && (rank > 0 || got.Recovered >= outcome.Recovered))) {
            chosen = static_cast<int>(i);
            chosenRank = rank;
            outcome = got;
            repaired.Assign(items);
        }
    }
    const bool inUseSound = chosenRank == 2 && chosen + 1 == static_cast<int>(copies.size());
    if (chosen < 0 || (inUseSound && floor <= repaired.LastID())) {
        WriteStdout(note.empty() ? std::string("nothing to repair\n")
                                 : "Repaired the registry file" + note + "\n");
        return 0;
    }
    // A whole value that keeps the rules is stored as it is, unless LastID must rise.
    std::vector<std::uint8_t> bytes = ValueBytes(copies[static_cast<std::size_t>(chosen)]);
    if (chosenRank < 2 || floor > repaired.LastID()) {
        repaired.SetLastID(std::max(repaired.LastID(), floor));
        bytes = WriteFavoriteStream(repaired);
    }
    const TSaveReport report = ReplaceStoredValue(section, bytes);
    Report(report);
    WriteStdout("Repaired the stored favorites: kept " + std::to_string(outcome.Kept()) +
                ", salvaged " + std::to_string(outcome.Salvaged) + ", dropped " +
                std::to_string(outcome.Dropped()) + " record(s) (" + Counts(repaired) + ")" +
                (report.BackupFiles.empty()
                     ? std::string()
                     : "; the value it replaced is kept in " + report.BackupFiles.back()) +
                note + "\n");
    return 0;
}

// A backup named on the command line: "N" of this registry file's backups, or "old-N" of
// those in the shared folder from before backups were kept per registry file.
constexpr std::string_view SharedTag = "old-";

// One listing row per backup: its number, time, what it holds and its file.
std::string BackupRows(const std::vector<TBackup>& backups, std::string_view tag) {
    std::string out;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        std::string what;
        try {
            TFavoriteItems items;
            what = Decodes(ReadBackup(backups[i].File, ValueKey()), items) ? Counts(items)
                                                                            : "cannot be read";
        } catch (const ERegistryException&) {
            what = "cannot be read";
        }
        out += std::string(tag) + std::to_string(i + 1) + "  " + backups[i].Time + "  " + what +
               "  " + backups[i].File + "\n";
    }
    return out;
}

int CmdBackups(const Args& args) {
    ExpectNoMore(args, 0, "backups");
    const std::vector<TBackup> backups = ListBackups();
    std::string out = backups.empty() ? "no backups in " + BackupFolder() + "\n"
                                      : BackupRows(backups, "");
    if (const std::vector<TBackup> shared = ListSharedBackups(); !shared.empty())
        out += "older backups, of any registry file in this folder (restore old-N):\n" +
               BackupRows(shared, SharedTag);
    WriteStdout(out);
    return 0;
}

int CmdRestore(const Args& args) {
    ExpectNoMore(args, 1, "restore");
    const std::string chosen = args.empty() ? "1" : args[0];
    const bool shared = chosen.rfind(SharedTag, 0) == 0;
    const int n = ParseInt(shared ? chosen.substr(SharedTag.size()) : chosen, "restore: N");
    const std::vector<TBackup> backups = shared ? ListSharedBackups() : ListBackups();
    if (n < 1 || static_cast<std::size_t>(n) > backups.size()) {
        const std::size_t older = shared ? 0 : ListSharedBackups().size();
        throw ToolError("restore: there is no backup " + chosen + " (" +
                        std::to_string(backups.size()) + " in " +
                        (shared ? SharedBackupFolder() : BackupFolder()) + ")" +
                        (older ? "; older backups: old-1 to old-" + std::to_string(older) : ""));
    }
    const TBackup& backup = backups[static_cast<std::size_t>(n - 1)];
    // Read before anything is written: the backup kept below may rotate this one out.
    const TRegValue value = ReadBackup(backup.File, ValueKey());
    TFavoriteItems restored;
    if (!Decodes(value, restored))
        throw ToolError("restore: backup " + chosen + " (" + backup.File +
                        ") holds a value that cannot be read");
    const TSaveReport report =
        StoreChecked(value.Data, "restore: backup " + chosen + " (" + backup.File + ")", restored);
    Report(report);
    WriteStdout("Restored the backup of " + backup.Time + " (" + Counts(restored) + ")" +
                (report.BackupFiles.empty()
                     ? std::string()
                     : "; the value it replaced is kept in " + report.BackupFiles.back()) +
                "\n");
    return 0;
}

struct TCommand {
    std::string_view Name;
    int (*Run)(const Args&);
    int FailureStatus = 1; // the exit status when the command fails
    bool OwnHelp = false;  // answers --help itself, with the usage of its own commands
};

constexpr TCommand Commands[] = {
    {"list", CmdList},
    {"add", CmdAdd},
    {"add-request", CmdAddRequest},
    {"encode", CmdEncode},
    {"decode", CmdDecode},
    {"export-value", CmdExportValue},
    {"import-value", CmdImportValue},
    {"export-reg", CmdExportReg},
    {"import-reg", CmdImportReg},
    {"check", CmdCheck, 2},
    {"remove", CmdRemove},
    {"rename", CmdRename},
    {"move", CmdMove},
    {"relocate", CmdRelocate},
    {"repair", CmdRepair},
    {"backups", CmdBackups},
    {"restore", CmdRestore},
    {"sync", CmdSync, 1, true},
};

// The exit status of a failure: 1, or what the running command says.
int gFailureStatus = 1;

int Run(const Args& argv) {
    std::size_t i = 0;
    std::string registry;
    for (; i < argv.size(); ++i) {
        if (argv[i] == "--help" || argv[i] == "-h") {
            WriteStdout(Usage);
            return 0;
        }
        if (argv[i] == "--version") {
            WriteStdout("favorites " QUENDLE_VERSION "\n");
            return 0;
        }
        if (TakeOption(argv, i, "--registry", registry)) {
#ifdef _WIN32
            // Accepting it would write the real registry while the user expects a file.
            throw ToolError("--registry: on Windows the favorites are in the registry itself");
#endif
            if (registry.empty())
                throw ToolError("--registry needs a file name");
            SetRegistryFile(registry);
            continue;
        }
        break;
    }
    if (i >= argv.size())
        throw ToolError("missing command (see favorites --help)");
    const std::string& name = argv[i];
    const Args rest(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
    const TCommand* command = std::ranges::find(Commands, name, &TCommand::Name);
    const bool known = command != std::end(Commands);
    for (const std::string& arg : rest) {
        if ((arg == "--help" || arg == "-h") && !(known && command->OwnHelp)) {
            WriteStdout(Usage);
            return 0;
        }
    }
    if (!known)
        throw ToolError("unknown command \"" + name + "\" (see favorites --help)");
    gFailureStatus = command->FailureStatus;
    return command->Run(rest);
}

// Reports the failure as one line, whatever the message holds; returns the exit status.
int Fail(const std::exception& e) {
    std::string message = e.what();
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "favorites: %s\n", message.c_str());
    return gFailureStatus;
}

} // namespace tool

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    tool::gStdoutClosed = (ReserveClosedStandardStreams() & 2u) != 0;
    try {
        return tool::Run(tool::Args(argv + 1, argv + argc));
    } catch (const tool::OutputError& e) {
        if (!tool::gChangeStored)
            return tool::Fail(e);
        // Failing now would make a script that retries store the change twice.
        std::fprintf(stderr, "favorites: the change is stored, but its confirmation was not "
                             "printed (%s)\n", e.what());
        return 0;
    } catch (const std::exception& e) {
        return tool::Fail(e);
    }
}
