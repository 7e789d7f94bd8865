// The tool's commands as one table: each command's row says what --help, the manual page and
// the bash completion say of it, which options it takes, and what runs it.
#pragma once

#include "Tool.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tool {

// What the completion offers where a word is expected.
enum class TComplete { Nothing, Files, Folders, GroupIds };

// An option of a command: "--name" alone (a flag), or with a value, as "--name VALUE" or
// "--name=VALUE".
struct TOption {
    std::string_view Name;
    std::string_view Value = {}; // what it takes, as the usage names it; empty for a flag
    TComplete Complete = TComplete::Nothing;
};

// One command of the tool.
struct TCommand {
    std::string_view Name;
    std::string_view Synopsis; // the help's left column: "add [--parent ID] [--alias TEXT] PATH"
    std::string_view Summary;  // the help's right column, one wrapped line after another
    std::span<const TOption> Options;
    int (*Run)(const Args& args);
    TComplete Operands = TComplete::Nothing;
    int FailureStatus = 1; // the exit status when the command fails
    bool OwnHelp = false;  // answers --help itself, with the usage of its own commands
    bool OptionsEnd = false; // "--" ends its options: every word after it is an operand
    std::span<const TCommand* const> Commands = {}; // its own commands (sync's)
};

// Every command, in the order --help lists them.
std::span<const TCommand* const> Commands();
// The command of that name; null when there is none.
const TCommand* FindCommand(std::string_view name);
// The options the tool takes before the command.
std::span<const TOption> GlobalOptions();

// Reads a command's arguments in order: its options where they stand, as the table gives
// them, and every other word handed to `operand`, with whether it came after "--". An
// option that lacks its value is refused there, so refusals come in the order of the words.
class TCommandLine {
public:
    using TOperand = std::function<void(const std::string& word, bool optionsEnded)>;
    TCommandLine(const TCommand& command, const Args& args, const TOperand& operand);
    // A command that takes options only: every other word is refused.
    TCommandLine(const TCommand& command, const Args& args);
    // Whether the option was given.
    bool Has(std::string_view option) const;
    // The value it was given last; `otherwise` when it was not given.
    std::string Value(std::string_view option, std::string otherwise = {}) const;

private:
    const TOption& Declared(std::string_view option) const;
    const TCommand& FCommand;
    std::vector<std::pair<std::string_view, std::string>> FGiven;
};

// The help text of the tool: its usage, the commands of the table, its rules and options.
std::string UsageText();
// The bash completion of the tool, made from the table.
std::string BashCompletion();

} // namespace tool
