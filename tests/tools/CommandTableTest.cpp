// The tool's table of commands against what is made from it: --help, the manual page (from
// --help) and the bash completion must each name every command, with the same options.
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words a completion case offers for `pattern` ("add", or "init" inside sync's case).
std::string CompletionWords(const std::string& script, const std::string& pattern) {
    const std::regex line("\\n *" + pattern + "\\) words=\"([^\"]*)\"");
    std::smatch found;
    return std::regex_search(script, found, line) ? found[1].str() : "(none)";
}

TEST(CommandTable, HelpManualPageAndCompletionAgree) {
    struct Row {
        const char* command;  // as the completion's case names it
        const char* synopsis; // as --help starts its line
        const char* options;  // the words the completion offers after it
        bool files;           // its operands complete as file names
    };
    const Row rows[] = {
        {"list", "list [--json]", "--json --help", false},
        {"check", "check [--json]", "--json --help", false},
        {"find", "find [--json] [--limit N] [QUERY]", "--json --limit --help", false},
        {"add", "add [--parent ID] [--alias TEXT] PATH", "--parent --alias --help", true},
        {"add-request", "add-request [--parent ID]", "--parent --help", false},
        {"encode", "encode", "(none)", false},
        {"decode", "decode", "(none)", false},
        {"export-value", "export-value", "(none)", false},
        {"import-value", "import-value", "(none)", false},
        {"export-reg", "export-reg FILE", "(none)", true},
        {"import-reg", "import-reg FILE", "(none)", true},
        {"remove", "remove ID", "(none)", false},
        {"rename", "rename ID ALIAS", "(none)", false},
        {"move", "move ID --parent GROUP", "--parent --help", false},
        {"relocate", "relocate OLD NEW [--dry-run]", "--dry-run --help", true},
        {"repair", "repair", "(none)", false},
        {"backups", "backups", "(none)", false},
        {"restore", "restore [N]", "(none)", false},
        {"sync", "sync init|status|fold", "(none)", false},
        // sync's own commands, within its case.
        {"init", nullptr, "--syncthing --syncthing-home --help", false},
        {"status", nullptr, "--syncthing --syncthing-home --help", false},
        {"fold", nullptr, "--dry-run --help", false},
    };
    const testsupport::RunResult help = testsupport::RunTool({"--help"});
    ASSERT_EQ(help.status, 0);
    const testsupport::RunResult script = testsupport::RunTool({"--bash-completion"});
    ASSERT_EQ(script.status, 0);
    // The installed completion is the one the tool writes.
    EXPECT_EQ(ReadFile(FAVORITES_COMPLETION), script.out);
    // help2man sets each command of --help as a paragraph of its own, '-' as "\-", options
    // in bold ("\fB...\fR").
    const std::string manual = std::regex_replace(
        std::regex_replace(ReadFile(FAVORITES_MANUAL), std::regex(R"(\\f[BRI])"), ""),
        std::regex(R"(\\-)"), "-");
    std::string commands; // the words offered where the command goes
    const std::regex all("\\n *\"\"\\) words=\"([^\"]*)\"");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(script.out, first, all));
    commands = first[1].str();

    std::string files; // the commands whose operands complete as files
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(CompletionWords(script.out, row.command), row.options);
        if (row.files)
            files += (files.empty() ? "" : " | ") + std::string(row.command);
        if (!row.synopsis)
            continue;
        // A long synopsis stands on a line of its own, a short one before its summary.
        const std::size_t at = help.out.find("\n  " + std::string(row.synopsis));
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(std::string(" \n").find(help.out[at + 3 + std::strlen(row.synopsis)]),
                  std::string::npos);
        EXPECT_NE(manual.find("\n" + std::string(row.synopsis) + "\n"), std::string::npos);
        EXPECT_NE((" " + commands + " ").find(" " + std::string(row.command) + " "),
                  std::string::npos);
    }
    EXPECT_EQ(commands, "list check find add add-request encode decode export-value "
                        "import-value export-reg import-reg remove rename move relocate repair "
                        "backups restore sync --registry --help --version");
    EXPECT_NE(script.out.find("\n    " + files + ")\n"), std::string::npos) << files;
}

} // namespace
