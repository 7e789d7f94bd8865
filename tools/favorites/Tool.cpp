// What the tool's commands share: standard input and output, loading and saving the stored
// favorites with the notes a save leaves, and the reading of arguments.
#include "Tool.h"
#include "CodePage.h"
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "FavUtils.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "StandardStreams.h"
#include "StringList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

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
    const std::string shown = ConsoleText(text);
    WriteStdout(shown.data(), shown.size());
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

// Stores bytes that StoreCheckedValue accepts, after checking that the current value loads.
void StoreValidated(const std::vector<std::uint8_t>& bytes, const std::string& source) {
    TFavoriteItems current;
    const TRegistryLock lock(current.GetSection());
    Load(current);
    TFavoriteItems stored;
    Report(StoreCheckedValue(bytes, source, stored));
}

void UnexpectedArgument(std::string_view command, const std::string& word) {
    throw ToolError(std::string(command) + ": unexpected argument \"" + word + "\"");
}

void ExpectNoMore(const Args& args, std::size_t used, const std::string& command) {
    if (args.size() > used)
        UnexpectedArgument(command, args[used]);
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

bool IsGroup(const TFavoriteItems& items, int id) {
    for (const std::string& record : items.Items())
        if (const TRecordView view(record); view.Id() == id && view.IsGroup())
            return true;
    return false;
}

// "12 favorites, 3 groups"
std::string Counts(const TFavoriteItems& items) {
    int groups = 0;
    for (const std::string& record : items.Items())
        groups += TRecordView(record).IsGroup() ? 1 : 0;
    return std::to_string(items.Items().Count() - groups) + " favorites, " +
           std::to_string(groups) + " groups";
}

// The exit status of a failure: 1, or what the running command says.
int gFailureStatus = 1;

std::string ItemLine(const TTreeItem& item, TExistence& existence) {
    std::string line = ItemLabel(item.Type, item.Alias, item.Id);
    if (!item.Path.empty())
        (line += ' ') += item.Path;
    if (existence.Missing(item.Type, item.Path))
        line += " [missing]";
    return line;
}

} // namespace tool
