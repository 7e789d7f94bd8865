// favorites sync: the registry file shared between machines through Syncthing. init writes
// the .stignore of the file's folder (and with --syncthing adds the folder to the local
// Syncthing), status says what waits or is left to do, fold merges the conflict copies back.
// Built off Windows only: on Windows the registry is no file (SyncWindows.cpp).
#include "FavSync.h"
#include "FavUtils.h"
#include "Registry.h"
#include "SyncCommands.h"
#include "SyncthingApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Printed by RunSync whenever any argument is --help or -h, before any subcommand runs.
constexpr std::string_view SyncUsage =
    R"(Usage: favorites [--registry FILE] sync COMMAND [OPTIONS]

Shares the registry file between machines through Syncthing: the file lies in a folder
Syncthing shares; when two machines changed it before hearing from each other, Syncthing
keeps one version and leaves the other beside it as a conflict copy
(NAME.sync-conflict-DATE-TIME-DEVICE.reg), which fold merges back in.

Commands:
  init [--syncthing [URL]] [--syncthing-home DIR]
                      write the .stignore of the registry file's folder, so that only
                      the file and its conflict copies travel (its lock, a save's
                      temporary files and the backups stay on each machine), and say
                      what is left to do. With --syncthing, also add the folder to
                      this machine's running Syncthing, or set up the folder that is
                      there: the file watcher on with a delay of 1 second, and at
                      least 10 conflict copies kept
  status [--syncthing URL] [--syncthing-home DIR]
                      the conflict copies waiting, whether .stignore keeps the side
                      files home and, when Syncthing answers, the folder's state, its
                      devices, maxConflicts and the watcher. Exit status 0 when all is
                      well, 1 when something needs doing, 2 when it could not check
  fold [--dry-run]    fold the conflict copies into the registry file by a three-way
                      merge and move them among the backups; --dry-run says what it
                      would do and writes nothing

Options:
  --syncthing [URL]   talk to Syncthing's REST API, at URL instead of the address in
                      its configuration
  --syncthing-home DIR
                      Syncthing's configuration folder (config.xml, with the API
                      key); by default $STHOMEDIR, ~/.config/syncthing, or
                      ~/.local/state/syncthing
)";

// The Syncthing folder init adds: one ID on every machine, so that the machines see one folder.
constexpr std::string_view FolderId = "quarvel-favorites";
// Only a folder that init adds gets this label; a folder already shared keeps its own.
constexpr std::string_view FolderLabel = "Favorites";
// Syncthing's default. Fewer, and the copies beyond it are deleted before they are folded in.
constexpr int KeptConflicts = 10;

// One set of options for all three subcommands: init and status fill Syncthing, Url and Home, and
// fold fills DryRun only.
struct TSyncOptions {
    // Set by --syncthing or --syncthing-home; status also sets it itself before looking for
    // Syncthing.
    bool Syncthing = false;
    // Empty means the address in Syncthing's configuration is used.
    std::string Url;
    std::string Home;
    bool DryRun = false;
};

// Parsing starts at args[1], since RunSync passes the subcommand's name at args[0]; `syncthing`
// selects which set is accepted, so an option of the other set falls through to "unknown option".
TSyncOptions ParseOptions(const Args& args, const std::string& command, bool syncthing) {
    TSyncOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (syncthing && TakeOption(args, i, "--syncthing-home", options.Home)) {
            if (options.Home.empty())
                throw ToolError(command + ": --syncthing-home needs a folder");
            // Naming a configuration folder implies talking to Syncthing, even without
            // --syncthing.
            options.Syncthing = true;
        } else if (syncthing && arg == "--syncthing") {
            options.Syncthing = true;
            // The URL after --syncthing is optional: the next word is taken only if it exists and
            // does not start with '-'. For example, "--syncthing --syncthing-home D" leaves Url
            // empty and reads --syncthing-home on the next pass.
            if (i + 1 < args.size() && !args[i + 1].starts_with("-"))
                options.Url = args[++i];
        } else if (syncthing && TakeOption(args, i, "--syncthing", options.Url)) {
            options.Syncthing = true;
        } else if (!syncthing && arg == "--dry-run") {
            options.DryRun = true;
        } else if (arg.starts_with("-")) {
            throw ToolError(command + ": unknown option \"" + arg + "\"");
        } else {
            UnexpectedArgument(command, arg);
        }
    }
    return options;
}

// A path as a shell takes it back: quoted unless it is made of harmless characters only.
std::string ShellWord(const std::string& text) {
    // Plain means non-empty and made only of letters, digits and /._-+,:=@%, so an empty string
    // comes back quoted as ''.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
    });
    if (plain)
        return text;
    std::string quoted = "'";
    // Inside single quotes only the quote itself is special, so it is written as close quote,
    // escaped quote, reopen: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open sets in's failbit and lands here too; an empty file returns "", since
    // inserting nothing marks only text, not in.
    if (!in && !in.eof())
        throw ToolError("cannot read " + file.string());
    return text.str();
}

// ---- .stignore -----------------------------------------------------------------------------
//
// Syncthing reads .stignore at the shared folder's root, top down, and the first pattern that
// matches a path decides; '//' starts a comment, a leading '/' anchors a pattern to the root,
// '!' lets a path travel, and (?d) lets Syncthing delete the ignored file when it is in the
// way of deleting a folder. Our lines form one block per registry file, between two comment
// lines that name it, so they can be rewritten while the user's own lines stay as they are.

constexpr std::string_view BlockBegin = "// >>> favorites sync init: ";
// Both marker lines end with the registry file's name, so each registry file in a folder gets a
// block of its own.
constexpr std::string_view BlockEnd = "// <<< favorites sync init: ";

// The name as a pattern that matches it alone: glob characters escaped.
std::string Literal(std::string_view name) {
    std::string pattern;
    for (char c : name) {
        if (std::string_view("\\*?[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A line end would split the block's lines, and blanks at either end would be trimmed by
// Syncthing, so the pattern would name another file.
void CheckIgnorableName(const std::string& name) {
    // Syncthing trims each line and reads up to a line end.
    if (name.find_first_of("\r\n") != std::string::npos || name.front() == ' ' ||
        name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
        throw ToolError("sync: the registry file's name \"" + name +
                        "\" cannot be written in a .stignore line (a line end, or a space at "
                        "its start or end)");
}

// Our block for the registry file `name`.
std::string IgnoreBlock(const std::string& name) {
    // A conflict copy of STEM.EXT is STEM.sync-conflict-...EXT, of a copy too.
    const std::size_t dot = name.rfind('.');
    // With no dot the stem is the whole name and the extension is empty; favorites.reg gives stem
    // favorites and ext .reg, so its copies match favorites.sync-conflict-*.reg.
    const std::string stem = name.substr(0, dot),
                      ext = dot == std::string::npos ? "" : name.substr(dot);
    const std::string file = Literal(name);
    // Because the first matching line decides, the two ! lines let the file and its conflict
    // copies travel whatever the user's lines further down say, while the lock and NAME.*.tmp are
    // ignored with (?d).
    const std::string lines[] = {
        std::string(BlockBegin) + name,
        "// Rewritten by each run of favorites sync init; your own lines go before or after.",
        "!/" + file,
        "!/" + Literal(stem) + ".sync-conflict-*" + Literal(ext),
        "(?d)/" + file + ".lock",
        "(?d)/" + file + ".*.tmp",
        // Never deletable: the backups are what is left when the registry file is lost.
        "/backups",
        std::string(BlockEnd) + name,
    };
    std::string block;
    for (const std::string& line : lines)
        block += line + "\n";
    return block;
}

// `text` with our block for `name` in place of the one there, else in front, so that our
// patterns come before the user's. Raises ToolError, naming `file`, when the begin and end
// lines of the block are not one pair.
std::string WithIgnoreBlock(const std::string& text, const std::string& name,
                            const std::string& file) {
    // Each line is compared with trailing whitespace, \r included, removed, so a .stignore saved
    // with CRLF line ends still matches its markers.
    const std::string begin = std::string(BlockBegin) + name, end = std::string(BlockEnd) + name;
    std::vector<std::size_t> begins, ends; // where the begin lines start, where the end lines stop
    for (std::size_t start = 0; start < text.size();) {
        std::size_t stop = text.find('\n', start);
        // stop is one past the newline, or the text's end for a last line without one. A begin
        // records its line's start and an end its line's stop, so the cuts below take whole lines.
        stop = stop == std::string::npos ? text.size() : stop + 1;
        std::string_view line(text.data() + start, stop - start);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (line == begin)
            begins.push_back(start);
        else if (line == end)
            ends.push_back(stop);
        start = stop;
    }
    // With no block yet, ours goes in front of the user's patterns; for an empty text the result
    // is the block alone.
    if (begins.empty() && ends.empty())
        return IgnoreBlock(name) + text;
    // Two begin lines, an end line without a begin, or an end before its begin cannot be paired,
    // so nothing is guessed.
    if (begins.size() != 1 || ends.size() != 1 || ends[0] < begins[0])
        throw ToolError("sync: " + file + " holds the lines of favorites sync init for " + name +
                        " other than as one begin line and one end line after it; mend them by "
                        "hand");
    // Everything from the begin line's start to the end line's stop is replaced, lines the user
    // put inside included: a block spanning bytes 10 to 200 gives text[0, 10) + new block +
    // text[200, end).
    return text.substr(0, begins[0]) + IgnoreBlock(name) + text.substr(ends[0]);
}

// Replaces the file at once: a temporary file beside it, flushed, renamed over it. The temporary
// file bears the name of Syncthing's own, which Syncthing never picks up.
void WriteAtomically(fs::path file, const std::string& text) {
    // For a symlinked .stignore the link's target is replaced and the link itself stays.
    std::error_code ec;
    if (fs::is_symlink(file, ec))
        file = fs::weakly_canonical(file, ec);
    struct stat st {};
    // The new file keeps the old one's permission bits; a file that is not there yet is asked for
    // 0666, which open narrows by the umask.
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    // The process id in the name keeps two runs at once from writing the same temporary file.
    const fs::path temp = file.parent_path() / (".syncthing." + file.filename().string() + "." +
                                                std::to_string(::getpid()) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool written = fd >= 0;
    // write may take fewer bytes than asked, so the loop continues from done; EINTR is retried,
    // while a return of 0 or any other error stops the loop.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // fsync comes before the rename, so the rename never installs a file whose bytes have not
    // reached the disk.
    written = written && ::fsync(fd) == 0;
    // errno is saved before close can overwrite it, so the message names the first failure.
    const int error = errno;
    // The descriptor is closed even after a failed write, and a failed close also counts as a
    // failure.
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (written && ::rename(temp.c_str(), file.c_str()) == 0)
        return;
    // If every step up to the rename succeeded, the current errno belongs to the rename; otherwise
    // the saved one is used.
    const std::string why = std::strerror(written ? errno : error);
    ::unlink(temp.c_str());
    throw ToolError("sync: cannot write " + file.string() + ": " + why);
}

// Whether the .stignore beside the registry file holds our block as init writes it.
enum class TIgnoreState { Missing, Incomplete, Current };

// Current when rewriting our block would leave the text byte for byte as it is; any difference, or
// marker lines that do not pair up, is Incomplete. A read error from ReadText still propagates.
TIgnoreState IgnoreState(const fs::path& stignore, const std::string& name) {
    std::error_code ec;
    // A failed existence check, with ec set, also counts as Missing.
    if (!fs::exists(stignore, ec))
        return TIgnoreState::Missing;
    const std::string text = ReadText(stignore);
    try {
        return WithIgnoreBlock(text, name, stignore.string()) == text ? TIgnoreState::Current
                                                                      : TIgnoreState::Incomplete;
    } catch (const ToolError&) {
        return TIgnoreState::Incomplete;
    }
}

// ---- Syncthing -----------------------------------------------------------------------------

std::optional<syncthing::Gui> FindSyncthing(const TSyncOptions& options) {
    // Without --syncthing or --syncthing-home, init never looks for Syncthing and only writes
    // .stignore.
    if (!options.Syncthing)
        return std::nullopt;
    syncthing::Gui gui = syncthing::FindGui(options.Home);
    // A URL given on the command line overrides the address from Syncthing's configuration.
    if (!options.Url.empty())
        syncthing::UseUrl(gui, options.Url);
    return gui;
}

// A folder's path as Syncthing holds it ("~" for the home folder), made whole.
fs::path FolderPath(const Json& folder) {
    // Syncthing may store a path starting with ~, which is expanded from HOME; with HOME unset,
    // "~/x" becomes "/x".
    std::string path = folder.value("path", "");
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        path = std::string(home ? home : "") + path.substr(1);
    }
    std::error_code ec;
    // weakly_canonical resolves symlinks in the part of the path that exists, so a folder reached
    // through a link compares equal to its target; on error the path is only normalised.
    const fs::path whole = fs::weakly_canonical(path, ec);
    return (ec ? fs::path(path) : whole).lexically_normal();
}

// True when every element of outer starts inner, or when the only difference is outer's trailing
// empty element from a final '/'. So /a/b holds /a/b/c, /a/b/ holds /a/b, and /a/b does not hold
// /a/bc.
bool Holds(const fs::path& outer, const fs::path& inner) {
    const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end() || (std::next(o) == outer.end() && o->empty());
}

// The Syncthing folder at `dir`, else the innermost one that holds it; null when none does.
const Json* FolderHolding(const Json& folders, const fs::path& dir) {
    // When nested folders both hold dir, the one with more path elements wins, with the first one
    // winning a tie; for dir /h/s/fav, folders /h/s and /h/s/fav give /h/s/fav.
    const Json* found = nullptr;
    std::size_t depth = 0;
    for (const Json& folder : folders) {
        const fs::path path = FolderPath(folder);
        const std::size_t d = static_cast<std::size_t>(std::distance(path.begin(), path.end()));
        if (Holds(path, dir) && (!found || d > depth)) {
            found = &folder;
            depth = d;
        }
    }
    return found;
}

std::string FolderUrl(const Json& folder) {
    return "/rest/config/folders/" + syncthing::PathSegment(folder.value("id", ""));
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Adds the registry file's folder to Syncthing, or sets up the folder there; returns what
// it did, one line each.
std::string AddFolder(const syncthing::Client& st, const fs::path& dir) {
    // The system status is fetched only for this device's ID in the closing line.
    const Json status = st.Get("/rest/system/status");
    const Json folders = st.Get("/rest/config/folders");
    std::string done;
    const Json* folder = FolderHolding(folders, dir);
    // A folder that holds dir from above is refused, because Syncthing would read that folder's
    // .stignore, not the one init writes in dir.
    if (folder && FolderPath(*folder) != dir)
        throw ToolError("sync init: Syncthing shares " + FolderPath(*folder).string() +
                        " (folder " + Quoted(folder->value("id", "")) + "), which holds " +
                        dir.string() +
                        ": the .stignore there decides what travels, not this one; "
                        "give the registry file a folder of its own");
    std::string id;
    if (!folder) {
        // No folder holds dir yet, so if the fixed ID is already used for another path, adding it
        // would clash and init stops.
        for (const Json& other : folders)
            if (other.value("id", "") == FolderId)
                throw ToolError("sync init: Syncthing's folder " + Quoted(std::string(FolderId)) +
                                " is " + FolderPath(other).string() + ", not " + dir.string());
        // The new folder starts from Syncthing's folder defaults and overrides only the ID, label,
        // path, type, watcher and conflict count.
        Json added = st.Get("/rest/config/defaults/folder");
        const int kept = added.value("maxConflicts", KeptConflicts);
        added["id"] = FolderId;
        added["label"] = FolderLabel;
        added["path"] = dir.string();
        added["type"] = "sendreceive";
        added["fsWatcherEnabled"] = true;
        added["fsWatcherDelayS"] = 1;
        // A negative default, shown by status as unlimited, is kept; any other default is raised
        // to at least KeptConflicts, so 5 becomes 10 and 20 stays 20.
        added["maxConflicts"] = kept < 0 ? kept : std::max(kept, KeptConflicts);
        st.Send("PUT", "/rest/config/folders/" + syncthing::PathSegment(std::string(FolderId)),
                added);
        id = FolderId;
        done = "Syncthing: added " + dir.string() + " as the folder " + Quoted(id);
    } else {
        // Only settings that differ go into one PATCH; when none differ nothing is sent and the
        // line says "already set up".
        id = folder->value("id", "");
        Json changes = Json::object();
        if (!folder->value("fsWatcherEnabled", false))
            changes["fsWatcherEnabled"] = true;
        if (folder->value("fsWatcherDelayS", 0) != 1)
            changes["fsWatcherDelayS"] = 1;
        const int kept = folder->value("maxConflicts", KeptConflicts);
        // Negative and 10 or more are left alone; 0 to 9 is raised to 10, with a line saying what
        // the old value did.
        if (kept >= 0 && kept < KeptConflicts) {
            changes["maxConflicts"] = KeptConflicts;
            done += "Syncthing: maxConflicts was " + std::to_string(kept) +
                    (kept == 0 ? ", with which Syncthing drops the losing version of a conflict "
                                 "instead of leaving a copy to fold in"
                               : ", with which Syncthing deletes the older conflict copies "
                                 "before they are folded in") +
                    "; set to " + std::to_string(KeptConflicts) + "\n";
        }
        if (!changes.empty())
            st.Send("PATCH", FolderUrl(*folder), changes);
        done += "Syncthing: " + std::string(changes.empty() ? "already set up" : "set up") +
                ": the folder " + Quoted(id) + " at " + dir.string();
    }
    // The folder is read back after the change, so the closing line shows what Syncthing now
    // holds; a missing myID shows as "?", and substr(0, 7) shortens the ID.
    const Json now = st.Get("/rest/config/folders/" + syncthing::PathSegment(id));
    return done + " (this device " + status.value("myID", "?").substr(0, 7) +
           "; file watcher delay " + std::to_string(now.value("fsWatcherDelayS", 0)) +
           " s; maxConflicts " + std::to_string(now.value("maxConflicts", 0)) + ")\n";
}

// The registry file as the IDE and the tool are told of it on every machine.
std::string LeftToDo(bool added) {
    // file is the registry path as named, made absolute; dir is the folder of the resolved file,
    // the one init shares.
    std::error_code ec;
    const std::string file = fs::absolute(RegistryFile(), ec).lexically_normal().string();
    const std::string dir = fs::path(ResolvedRegistryFile()).parent_path().string();
    // added tells whether init spoke to Syncthing here: if so, only sharing with the other
    // machines remains; if not, the folder must be shared by hand on each one, under FolderId.
    const std::string share =
        added ? "- in Syncthing, share the folder " + Quoted(std::string(FolderId)) +
                    " with your other machines, and accept it on each of them\n"
              : "- in Syncthing on every machine, share the folder " + dir +
                    " with the folder ID " + Quoted(std::string(FolderId)) +
                    " (favorites sync init --syncthing adds it to this machine's)\n";
    // When RegistryFileToName is empty, the line calls file the default and only says how to point
    // elsewhere; otherwise it says to name the chosen file on every machine. ShellWord makes each
    // path ready to paste into a shell.
    const std::string point =
        RegistryFileToName().empty()
            ? "- the IDE and the tool use " + file +
                  " by default; where it lies elsewhere, point them at it: QUARVEL_REGISTRY=" +
                  ShellWord(file) + ", or --registry " + ShellWord(file) + "\n"
            : "- point the IDE and the tool at the file on every machine: QUARVEL_REGISTRY=" +
                  ShellWord(file) + " in the environment, or ide-shell --registry " +
                  ShellWord(file) + " and favorites --registry " + ShellWord(file) + "\n";
    return "Left to do:\n" + share +
           "- on every other machine, run favorites sync init there too\n" + point;
}

} // namespace

// Steps run in order: check the name, read Syncthing's configuration, make the folder, write
// .stignore, then add the folder to Syncthing. A failure in the first two steps therefore writes
// nothing.
int SyncInit(const Args& args) {
    const TSyncOptions options = ParseOptions(args, "sync init", true);
    const fs::path file = ResolvedRegistryFile();
    const fs::path dir = file.parent_path();
    const std::string name = file.filename().string();
    CheckIgnorableName(name);
    // Syncthing's configuration is read before anything is written.
    const std::optional<syncthing::Gui> gui = FindSyncthing(options);
    std::error_code ec;
    // The folder is made if missing, since .stignore is written into it.
    fs::create_directories(dir, ec);
    if (ec)
        throw ToolError("sync init: cannot make the folder " + dir.string() + ": " + ec.message());
    const fs::path stignore = dir / ".stignore";
    // A missing .stignore counts as empty, so after holds our block alone.
    const std::string before = fs::exists(stignore, ec) ? ReadText(stignore) : std::string();
    const std::string after = WithIgnoreBlock(before, name, stignore.string());
    // Running init again on an up-to-date .stignore writes nothing and prints "Unchanged".
    const bool changed = after != before;
    if (changed)
        WriteAtomically(stignore, after);
    std::string out = (changed ? "Wrote " : "Unchanged: ") + stignore.string() + ": " + name +
                      " and its conflict copies travel; its lock, a save's temporary files and "
                      "the backups stay on this machine\n";
    // Added after .stignore is in place, so that Syncthing's first scan leaves the side files.
    if (gui)
        out += AddFolder(syncthing::Client(*gui), dir);
    // A gui means AddFolder ran, so LeftToDo leaves out adding the folder to this machine's
    // Syncthing.
    WriteStdout(out + LeftToDo(gui.has_value()));
    return 0;
}

namespace {

// ---- status --------------------------------------------------------------------------------

// Status lines: a label and what it says, and what needs doing.
struct TReport {
    // Each line is the label and a colon, then spaces that bring label plus spaces to 16
    // characters, with at least one: "Registry file" gets 3 spaces, "Conflict copies" 1.
    std::string Text;
    // The labels of the Problem lines, joined at the end into "Needs doing" and deciding exit
    // status 1.
    std::vector<std::string> ToDo;
    void Line(std::string_view label, const std::string& says) {
        Text += std::string(label) + ":" +
                std::string(label.size() < 16 ? 16 - label.size() : 1, ' ') + says + "\n";
    }
    void Problem(std::string_view label, const std::string& says) {
        Line(label, says);
        ToDo.emplace_back(label);
    }
};

// Plural(1, "file") gives "1 file" and Plural(3, "file") "3 files"; 0 also takes the plural.
std::string Plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Adds the Syncthing lines to report. It records a Problem for an unshared dir, a folder above
// dir, a paused folder, no other device, maxConflicts 0 or the watcher off.
void SyncthingStatus(const syncthing::Client& st, const fs::path& dir, TReport& report) {
    const std::string myId = st.Get("/rest/system/status").value("myID", "");
    report.Line("Syncthing", st.Target().Url + ", this device " + myId.substr(0, 7));
    const Json folders = st.Get("/rest/config/folders");
    const Json* folder = FolderHolding(folders, dir);
    // Without a folder nothing else can be checked, so the remaining lines are skipped.
    if (!folder) {
        report.Problem("Folder", "Syncthing does not share " + dir.string() +
                                     "; favorites sync init --syncthing adds it");
        return;
    }
    const std::string id = folder->value("id", "");
    const fs::path root = FolderPath(*folder);
    std::string state;
    // A failing database query only marks the state unknown; the configuration checks below still
    // run.
    try {
        const Json db = st.Get("/rest/db/status?folder=" + syncthing::PathSegment(id));
        state = db.value("state", "unknown");
        if (const int need = db.value("needFiles", 0); need > 0)
            state += ", " + Plural(static_cast<std::size_t>(need), "file") + " to pull";
        if (const std::string error = db.value("error", ""); !error.empty())
            state += ": " + error;
    } catch (const syncthing::Error& e) {
        state = std::string("unknown (") + e.what() + ")";
    }
    // The database state is shown only when the folder is exactly dir and not paused; the other
    // two cases become Problems instead.
    if (root != dir)
        report.Problem("Folder", Quoted(id) + " at " + root.string() + " holds " + dir.string() +
                                     ": its .stignore decides what travels; give the registry "
                                     "file a folder of its own");
    else if (folder->value("paused", false))
        report.Problem("Folder", Quoted(id) + " at " + root.string() + ": paused");
    else
        report.Line("Folder", Quoted(id) + " at " + root.string() + ": " + state);

    // The other machines the folder is shared with, by name, and whether they are connected.
    const Json devices = st.Get("/rest/config/devices");
    const Json connections =
        st.Get("/rest/system/connections").value("connections", Json::object());
    std::string shared;
    // This device is skipped by ID, so a folder shared with no other device leaves the list empty.
    for (const Json& device : folder->value("devices", Json::array())) {
        const std::string deviceId = device.value("deviceID", "");
        if (deviceId == myId)
            continue;
        // A device with no name in Syncthing's device list shows the first 7 characters of its ID.
        std::string name = deviceId.substr(0, 7);
        for (const Json& known : devices)
            if (known.value("deviceID", "") == deviceId && !known.value("name", "").empty())
                name = known.value("name", "");
        // A device absent from the connections counts as not connected.
        const bool connected =
            connections.contains(deviceId) && connections[deviceId].value("connected", false);
        shared +=
            (shared.empty() ? "" : ", ") + name + (connected ? " (connected)" : " (not connected)");
    }
    if (shared.empty())
        report.Problem("Devices", "none but this one; share the folder with your other machines");
    else
        report.Line("Devices", shared);

    // A missing maxConflicts counts as KeptConflicts. Only 0 is a Problem here, although init also
    // raises 1 to 9; a negative value shows as unlimited.
    const int kept = folder->value("maxConflicts", KeptConflicts);
    if (kept == 0)
        report.Problem("maxConflicts",
                       "0: Syncthing then drops the losing version of a conflict instead of "
                       "leaving a copy to fold in; favorites sync init --syncthing sets it to " +
                           std::to_string(KeptConflicts));
    else
        report.Line("maxConflicts", kept < 0 ? "unlimited" : std::to_string(kept));
    // A missing fsWatcherEnabled counts as off.
    if (folder->value("fsWatcherEnabled", false))
        report.Line("Watcher",
                    "on, delay " + std::to_string(folder->value("fsWatcherDelayS", 0)) + " s");
    else
        report.Problem("Watcher", "off: changes travel at the next full scan only; favorites sync "
                                  "init --syncthing turns it on");
}

} // namespace

int SyncStatus(const Args& args) {
    TSyncOptions options = ParseOptions(args, "sync status", true);
    const fs::path file = ResolvedRegistryFile();
    const fs::path dir = file.parent_path();
    TReport report;
    report.Line("Registry file", file.string());

    // Each waiting copy is listed by its file name under the count.
    const std::vector<std::string> copies = RegistryConflictCopies();
    if (copies.empty()) {
        report.Line("Conflict copies", "none waiting");
    } else {
        report.Problem("Conflict copies", std::to_string(copies.size()) +
                                              " waiting; favorites sync fold folds them in");
        for (const std::string& copy : copies)
            report.Text += "  " + fs::path(copy).filename().string() + "\n";
    }

    const fs::path stignore = dir / ".stignore";
    switch (IgnoreState(stignore, file.filename().string())) {
    case TIgnoreState::Current:
        report.Line(".stignore", "keeps the lock, temporary files and backups on this machine");
        break;
    case TIgnoreState::Missing:
        report.Problem(".stignore", "missing: the lock, temporary files and backups would travel; "
                                    "favorites sync init writes it");
        break;
    case TIgnoreState::Incomplete:
        report.Problem(".stignore",
                       "lacks what keeps the lock, temporary files and backups on this "
                       "machine; favorites sync init writes it");
        break;
    }

    // Asked whenever this user's Syncthing is found; one that does not answer is only reported.
    const bool named = options.Syncthing;
    // named records whether the user asked for Syncthing: only then does failing to find it end
    // the command, through the rethrow below.
    options.Syncthing = true;
    std::optional<syncthing::Gui> gui;
    try {
        gui = FindSyncthing(options);
    } catch (const syncthing::Error& e) {
        if (named)
            throw;
        // This is a plain Line, not a Problem, so an unreachable Syncthing alone does not make the
        // exit status 1.
        report.Line("Syncthing", e.what());
    }
    if (gui) {
        try {
            SyncthingStatus(syncthing::Client(*gui), dir, report);
        } catch (const syncthing::Error& e) {
            report.Line("Syncthing", e.what());
        }
    }

    std::string needs;
    for (const std::string& item : report.ToDo)
        needs += (needs.empty() ? "" : ", ") + item;
    WriteStdout(report.Text + (needs.empty() ? "All is well.\n" : "Needs doing: " + needs + ".\n"));
    return needs.empty() ? 0 : 1;
}

// ---- fold ----------------------------------------------------------------------------------

int SyncFold(const Args& args) {
    // Only --dry-run is accepted here.
    const TSyncOptions options = ParseOptions(args, "sync fold", false);
    const TFoldReport report = FoldConflictCopies(TFavoriteItems().GetSection(), options.DryRun);
    // NoteStored is called only when the fold report marks the stored value as changed.
    if (report.Changed)
        NoteStored();
    std::string out;
    for (const std::string& line : DescribeFold(report))
        out += line + "\n";
    // With no copies, the fold lines are replaced by a single message.
    if (report.Copies.empty())
        out = "No conflict copies to fold.\n";
    WriteStdout(out);
    // Exit status is 0 only when the number folded equals the number of copies found.
    return static_cast<std::size_t>(report.Folded()) == report.Copies.size() ? 0 : 1;
}


// Dispatches on args[0] and passes args whole, so each subcommand sees its own name at index 0.
int RunSync(const Args& args) {
    // --help or -h anywhere, even after a subcommand, prints the usage and runs nothing.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            WriteStdout(SyncUsage);
            return 0;
        }
    }
    if (args.empty())
        throw ToolError("sync: missing command: init, status or fold (see favorites sync --help)");
    for (const TCommand* command : SyncCommand.Commands) {
        if (command->Name == args[0]) {
            // status as check: 1 says that something needs doing.
            gFailureStatus = command->FailureStatus;
            return command->Run(args);
        }
    }
    throw ToolError("sync: unknown command \"" + args[0] + "\" (see favorites sync --help)");
}

} // namespace tool
