// favorites: the favorites store from the command line. Works on the same registry value as
// the add-in (the registry file off Windows), so favorites can be listed, added, moved
// between machines as .reg files, and their stored bytes inspected. This file reads the
// options that come before the command and hands the rest to the command's row in the table
// (Command.h, commands/).
#include "CodePage.h"
#include "Command.h"
#include "Registry.h"
#include "StandardStreams.h"
#include "Threads.h"

#include <cstdio>
#include <exception>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tool {

namespace {

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

int Run(const Args& argv) {
    std::size_t i = 0;
    std::string registry;
    for (; i < argv.size(); ++i) {
        if (IsHelp(argv[i])) {
            WriteStdout(UsageText());
            return 0;
        }
        if (argv[i] == "--version") {
            WriteStdout("favorites " QUENDLE_VERSION "\n");
            return 0;
        }
        // Not in the help: the build writes the completion script from it.
        if (argv[i] == "--bash-completion") {
            WriteStdout(BashCompletion());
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
    const TCommand* command = FindCommand(name);
    // --help anywhere after a command shows the help, unless the command has its own.
    for (const std::string& arg : rest) {
        if (IsHelp(arg) && !(command && command->OwnHelp)) {
            WriteStdout(UsageText());
            return 0;
        }
    }
    if (!command)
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
    std::fprintf(stderr, "favorites: %s\n", ConsoleText(message).c_str());
    return gFailureStatus;
}

} // namespace

} // namespace tool

int main(int argc, char** argv) {
    const TAwaitStartingThreadsAtEnd threadsStarted;
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    tool::gStdoutClosed = (ReserveClosedStandardStreams() & 2u) != 0;
    try {
        return tool::Run(ProgramArguments(argc, argv));
    } catch (const tool::OutputError& e) {
        if (!tool::gChangeStored)
            return tool::Fail(e);
        // Failing now would make a script that retries store the change twice.
        std::fprintf(stderr,
                     "favorites: the change is stored, but its confirmation was not "
                     "printed (%s)\n",
                     ConsoleText(e.what()).c_str());
        return 0;
    } catch (const std::exception& e) {
        return tool::Fail(e);
    }
}
