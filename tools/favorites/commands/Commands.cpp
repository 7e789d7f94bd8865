// The table of the tool's commands, how a command's arguments are read from its row, and the
// help and the bash completion made from the table.
#include "Command.h"

#include <algorithm>
#include <stdexcept>

namespace tool {

// Each command is defined in its own file; only its address is needed here.
extern const TCommand ListCommand, CheckCommand, FindFavoritesCommand, AddCommand,
    AddRequestCommand, EncodeCommand, DecodeCommand, ExportValueCommand, ImportValueCommand,
    ExportRegCommand, ImportRegCommand, RemoveCommand, RenameCommand, MoveCommand,
    RelocateCommand, RepairCommand, BackupsCommand, RestoreCommand, SyncCommand;

namespace {

// The order here is the order of the help and of the completion's command list. FindCommand
// searches it too.
constexpr const TCommand* Table[] = {
    &ListCommand,        &CheckCommand,     &FindFavoritesCommand, &AddCommand,
    &AddRequestCommand,  &EncodeCommand,    &DecodeCommand,        &ExportValueCommand,
    &ImportValueCommand, &ExportRegCommand, &ImportRegCommand,     &RemoveCommand,
    &RenameCommand,      &MoveCommand,      &RelocateCommand,      &RepairCommand,
    &BackupsCommand,     &RestoreCommand,   &SyncCommand,
};

// Options valid before the command. --registry completes as a file name; the others are flags.
constexpr TOption Global[] = {
    {"--registry", "FILE", TComplete::Files},
    {"--help"},
    {"--version"},
};

constexpr std::string_view UsageHead =
    R"(Usage: favorites [--registry FILE] COMMAND [ARGUMENTS]

Works on the favorites stored in the registry value HKEY_CURRENT_USER\Favorites\Items.
Off Windows the registry is the file given by --registry, else $QUARVEL_REGISTRY, else
$XDG_CONFIG_HOME/Quarvel/HKEY_CURRENT_USER.reg.

Commands:
)";

constexpr std::string_view UsageTail = R"(
Values and add requests are checked at the door: a record has six fields, a
9-digit parent, a position of digits, a type 0 to 5 and a positive id used once;
no '|', CR, LF or NUL in a path or an alias; every parent is 0 or a group, and no
group holds itself; LastID is not below any id. LastID never goes down, so no id
is issued twice.

Every command that changes the stored value keeps the value it replaces as a backup
first, in a folder of the registry file's own (off Windows backups/NAME beside the
registry file NAME); kept are the newest 20 and the newest of each of the last 48
hours and of each of the last 30 days. A change stored meanwhile by another program
(an IDE) is merged, not lost. Saves take turns through a lock: off Windows the file
FILE.lock beside the registry file FILE (beside a link's target), on Windows the
named mutex Local\Quarvel.Registry.HKEY_CURRENT_USER/FAVORITES of the session. A
save that waits 10 seconds for it writes nothing and fails; a lock whose holder died
is free. Reading commands write nothing.

Options:
  --registry FILE             use FILE as the registry (off Windows); a registry
                              file is a regular file of at most 64 MB, and one
                              without write permission is not replaced
  --help                      show this help
  --version                   show the program's name and version

Every failure prints one line on standard error, leaves the stored favorites as they
were and exits with status 1 (check, find: 2). A change that is stored stays done when
its confirmation cannot be printed: a note on standard error, and status 0.
)";

// Where the help's right column starts.
constexpr std::size_t SummaryColumn = 30;

} // namespace

// Returns a view of Table itself, not a copy.
std::span<const TCommand* const> Commands() {
    return Table;
}

const TCommand* FindCommand(std::string_view name) {
    // Compares name with each command's Name, and takes the first match. Gives nullptr when no
    // command has that name.
    const auto found = std::ranges::find(Table, name, &TCommand::Name);
    return found == std::end(Table) ? nullptr : *found;
}

std::span<const TOption> GlobalOptions() {
    return Global;
}

// Walks the arguments once, in order. Only the first "--" ends options, and only when the command
// sets OptionsEnd; every later word goes to operand with ended set. A flag matches only its exact
// name. A valued option goes through TakeOption, which gets i by reference and can consume the
// following argument as the value. Each match is appended to FGiven, so repeats are kept.
TCommandLine::TCommandLine(const TCommand& command, const Args& args, const TOperand& operand)
    : FCommand(command) {
    bool ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!ended && command.OptionsEnd && args[i] == "--") {
            ended = true;
            continue;
        }
        const auto taken = [&] {
            if (ended)
                return false;
            for (const TOption& option : command.Options) {
                std::string value;
                if (option.Value.empty() ? args[i] == option.Name
                                         : TakeOption(args, i, option.Name, value)) {
                    FGiven.emplace_back(option.Name, std::move(value));
                    return true;
                }
            }
            return false;
        };
        // A word that matched no option is passed to the command's operand handler.
        if (!taken())
            operand(args[i], ended);
    }
}

// For commands that take no operands: any such word fails through UnexpectedArgument.
TCommandLine::TCommandLine(const TCommand& command, const Args& args)
    : TCommandLine(command, args,
                   [&command](const std::string& word, bool) { UnexpectedArgument(command.Name, word); }) {}

// Asking for an option the command never declared is a programming error, not bad input, hence
// logic_error. The declared Name is returned so FGiven is searched with the table's own spelling.
const TOption& TCommandLine::Declared(std::string_view option) const {
    for (const TOption& declared : FCommand.Options)
        if (declared.Name == option)
            return declared;
    throw std::logic_error(std::string(FCommand.Name) + " has no option " + std::string(option));
}

bool TCommandLine::Has(std::string_view option) const {
    const std::string_view name = Declared(option).Name;
    return std::ranges::any_of(FGiven, [&](const auto& given) { return given.first == name; });
}

// The last occurrence wins: "--parent 3 --parent 5" gives "5". With the option absent, otherwise
// is returned unchanged.
std::string TCommandLine::Value(std::string_view option, std::string otherwise) const {
    const std::string_view name = Declared(option).Name;
    for (const auto& [given, value] : FGiven)
        if (given == name)
            otherwise = value;
    return otherwise;
}

std::string UsageText() {
    std::string text(UsageHead);
    for (const TCommand* command : Table) {
        text += "  " + std::string(command->Synopsis);
        // A synopsis too long for the left column stands on a line of its own.
        std::size_t column = 2 + command->Synopsis.size();
        if (column + 2 > SummaryColumn) {
            text += "\n";
            column = 0;
        }
        // Summary lines are split at '\n'. The loop runs while start <= size, so the last line is
        // printed without a trailing newline. Because column is reset to 0, every line after the
        // first is indented the full 30 columns. An empty summary still yields one line.
        for (std::size_t start = 0; start <= command->Summary.size();) {
            std::size_t end = command->Summary.find('\n', start);
            end = end == std::string_view::npos ? command->Summary.size() : end;
            text += std::string(SummaryColumn - column, ' ') +
                    std::string(command->Summary.substr(start, end - start)) + "\n";
            column = 0;
            start = end + 1;
        }
    }
    return text + std::string(UsageTail);
}

} // namespace tool
