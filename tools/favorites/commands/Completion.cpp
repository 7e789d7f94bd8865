// The bash completion script, made from the table of commands: the build writes it from the
// built tool (favorites --bash-completion), so that it cannot miss a command or an option.
#include "Command.h"

#include <set>

namespace tool {

namespace {

// Opens the completion script and the case on the previous word, $prev. The option cases built
// below are inserted after it, and Middle closes it.
constexpr std::string_view Head = R"(# bash completion for favorites: its commands and options, files and folders where they take
# one, and for --parent the ids of the groups in the stored favorites (from favorites list).
# Made by favorites --bash-completion from the tool's table of commands.

_favorites_group_ids() {
    # "favorites list" ends each group's line with the id that --parent takes.
    echo 0
    "$@" list 2>/dev/null | sed -n 's/^ *Group ".*" (id \([0-9][0-9]*\))$/\1/p'
}

_favorites() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=("${COMP_WORDS[0]/#\~/$HOME}") command="" i
    # The command, and the registry named before it: the groups come from that store.
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --registry)
            ((i++))
            program+=(--registry "${COMP_WORDS[i]/#\~/$HOME}")
            ;;
        -*) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done

    case $prev in
)";

// Closes the case on $prev and opens the case on $command that sets the candidate words.
constexpr std::string_view Middle = R"(    esac

    local words="" sub=""
    case $command in
)";

// The catch-all offers only --help. Words are offered when the current word starts with '-', when
// no command has been typed yet, or after sync with no subcommand. In all other cases the script
// goes on to the operand case below.
constexpr std::string_view Tail = R"(    *) words="--help" ;;
    esac
    if [[ $cur == -* || -z $command || ($command == sync && -z $sub) ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        return
    fi
    case $command in
)";

constexpr std::string_view End = R"(    esac
}

complete -F _favorites favorites
)";

// What bash runs to offer the value of an option.
std::string ValueOffer(TComplete complete) {
    switch (complete) {
    case TComplete::GroupIds:
        return "        mapfile -t COMPREPLY < <(compgen -W \"$(_favorites_group_ids "
               "\"${program[@]}\")\" -- \"$cur\")\n";
    case TComplete::Files:
    case TComplete::Folders:
        return std::string("        mapfile -t COMPREPLY < <(compgen -") +
               (complete == TComplete::Files ? "f" : "d") +
               " -- \"$cur\")\n        compopt -o filenames 2>/dev/null\n";
    case TComplete::Nothing:
        break;
    }
    return "";
}

// "--json --help": the options of a command, its own help last.
std::string OptionWords(const TCommand& command) {
    std::string words;
    for (const TOption& option : command.Options)
        words += std::string(option.Name) + " ";
    return words + "--help";
}

// One line of a case: "    list) words=\"--json --help\" ;;"
std::string WordsCase(std::string_view indent, std::string_view pattern, const std::string& words) {
    return std::string(indent) + std::string(pattern) + ") words=\"" + words + "\" ;;\n";
}

} // namespace

std::string BashCompletion() {
    std::string script(Head);
    // Each option that takes a value, once, with what its value offers.
    std::set<std::string_view> seen;
    const auto valueCase = [&](const TOption& option) {
        // Flags take no value, so the word after them needs no case arm.
        if (option.Value.empty() || !seen.insert(option.Name).second)
            return;
        script += "    " + std::string(option.Name) + ")\n" + ValueOffer(option.Complete) +
                  "        return\n        ;;\n";
    };
    for (const TOption& option : GlobalOptions())
        valueCase(option);
    for (const TCommand* command : Commands()) {
        for (const TOption& option : command->Options)
            valueCase(option);
        // A subcommand's valued options go in the same $prev case, since that case does not look
        // at the command.
        for (const TCommand* own : command->Commands)
            for (const TOption& option : own->Options)
                valueCase(option);
    }
    script += Middle;

    std::string names;
    for (const TCommand* command : Commands())
        names += std::string(command->Name) + " ";
    for (const TOption& option : GlobalOptions())
        names += std::string(option.Name) + (&option == &GlobalOptions().back() ? "" : " ");
    // The "" arm covers the point before any command: all command names, then the global options,
    // with no space after the last.
    script += WordsCase("    ", "\"\"", names);
    for (const TCommand* command : Commands()) {
        // The generated bash picks the subcommand as the first non-option word after the command.
        // It then offers the subcommand names, or that subcommand's options.
        if (!command->Commands.empty()) {
            // Its own commands come first, then their options.
            script += "    " + std::string(command->Name) +
                      ")\n        local j\n"
                      "        for ((j = i + 1; j < COMP_CWORD; j++)); do\n"
                      "            [[ ${COMP_WORDS[j]} == -* ]] || { sub=${COMP_WORDS[j]} && break; "
                      "}\n        done\n        case $sub in\n";
            std::string own;
            for (const TCommand* sub : command->Commands)
                own += std::string(sub->Name) + " ";
            script += WordsCase("        ", "\"\"", own + "--help");
            for (const TCommand* sub : command->Commands)
                script += WordsCase("        ", sub->Name, OptionWords(*sub));
            script += "        *) words=\"--help\" ;;\n        esac\n        ;;\n";
        } else if (!command->Options.empty()) {
            script += WordsCase("    ", command->Name, OptionWords(*command));
        }
    }
    script += Tail;
    std::string files;
    // Joined with " | " into one bash pattern. Operands of every listed command complete as files,
    // whatever their TComplete kind.
    for (const TCommand* command : Commands())
        if (command->Operands != TComplete::Nothing)
            files += (files.empty() ? "" : " | ") + std::string(command->Name);
    script += "    " + files + ")\n" + ValueOffer(TComplete::Files) + "        ;;\n";
    return script + std::string(End);
}

} // namespace tool
