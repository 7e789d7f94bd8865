// The ide-shell program with the real Quendle5, offscreen, as a user would start it.
#include "ChildProcess.h"
#include "HostTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace {

struct ShellRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Without a display unless the test environment's offscreen platform is kept.
ShellRun Shell(const QStringList& arguments, bool display = true) {
    std::vector<std::string> argv{IDE_SHELL_PATH};
    for (const QString& a : arguments)
        argv.push_back(a.toStdString());
    testsupport::StartOptions options;
    if (!display)
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            options.env[name] = std::nullopt;
    const testsupport::RunResult r = testsupport::RunProgram(argv, options);
    // Text written to a Windows program's standard streams ends its lines with CR LF.
    const auto text = [](QByteArray bytes) { return bytes.replace("\r\n", "\n").toStdString(); };
    return {r.status, text(QByteArray::fromStdString(r.out)), text(QByteArray::fromStdString(r.err))};
}

const std::string HostMenusBefore = "FileMenu\t&File\n"
                                    "  FileOpenProjectItem\tOpen &Project...\n"
                                    "  FileOpenItem\t&Open...\n"
                                    "  FileCloseItem\t&Close\n"
                                    "  FileSep1\t-\n"
                                    "  FileExitItem\tE&xit\n"
                                    "EditMenu\t&Edit\n";
const std::string HostMenusAfter = "SearchMenu\t&Search\n"
                                   "ViewMenu\t&View\n"
                                   "ProjectMenu\t&Project\n"
                                   "RunMenu\t&Run\n"
                                   "ComponentMenu\t&Component\n"
                                   "ToolsMenu\t&Tools\n"
                                   "HelpMenu\t&Help\n";

using IdeShellTest = PrivateRegistryTest;

} // namespace

TEST(IdeShellCommandLine, AnsweredWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        std::string out; // the start of standard output
        std::string err; // the start of standard error
        bool started;    // gets as far as the GUI application, which needs a display
    };
    const QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg"));
    const std::string noDisplay = "ide-shell: cannot open a display (DISPLAY is not set)\n";
    // An absolute path: "/..." or, on Windows, the build's drive.
    const std::string absolute =
        QFileInfo(QStringLiteral(IDE_SHELL_PATH)).absoluteFilePath().left(1).toStdString();
    const Case cases[] = {
        {{"--version"}, 0, "ide-shell " QUENDLE_VERSION "\n", "", false},
        {{"--help"}, 0, "Usage: ", "", false},
        {{"--help-topic", "Morvith.hlp:70"}, 0, absolute, "", false},
        {{"--no-such-option"}, 1, "", "ide-shell: Unknown option 'no-such-option'.\n", false},
        {{"--dump-menu", "--registry", registry}, 0, HostMenusBefore, "", true},
        {{"--registry", registry}, 1, "", noDisplay, true},
        {{"--project", "Sample.dpr"}, 1, "", noDisplay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
#ifdef _WIN32
        // Windows always has a display: the shell starts as it would with one.
        if (c.started)
            continue;
#endif
        const ShellRun run = Shell(c.arguments, false);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        if (!c.err.empty()) {
            EXPECT_EQ(run.err.size(), c.err.size()) << "one line: " << run.err;
        }
    }
}

TEST_F(IdeShellTest, DumpMenuPrintsTheFavoritesAndWritesNothing) {
    StoreSampleFavorites();
    const std::vector<std::string> stored = StoredRecords();
    const ShellRun run = Shell(RegistryArguments() << "--dump-menu");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, HostMenusBefore + SampleFavoritesMenu + HostMenusAfter);
    // Nothing changed, so nothing is saved at exit: not even in the order the menu sorted.
    EXPECT_EQ(StoredRecords(), stored);
}

TEST_F(IdeShellTest, RegistryFromTheEnvironmentAndTheOtherBuild) {
    StoreSampleFavorites();
    const ShellRun run = Shell({"--package", QStringLiteral(QUENDLE4_PATH), "--dump-menu"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, HostMenusBefore + SampleFavoritesMenu + HostMenusAfter);
}

TEST_F(IdeShellTest, APackageThatDoesNotLoadIsReportedAndTheShellRunsOn) {
    struct Case {
        std::string label;
        QStringList arguments;
    };
    StoreBytes({'n', 'o', 'p', 'e'});
    const std::string before = RegistryContent();
    const Case cases[] = {
        {"missing library", {"--package", dir.filePath("libQuendle9.so")}},
        {"not a package", {"--package", QStringLiteral(NOT_A_PACKAGE_PATH)}},
        {"unreadable favorites", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ShellRun run =
            Shell(RegistryArguments() << "--dump-menu" << c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("could not be loaded"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, HostMenusBefore + HostMenusAfter);
        EXPECT_EQ(RegistryContent(), before);
    }
}
