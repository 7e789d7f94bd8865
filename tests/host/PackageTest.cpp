// The real packages loaded into the shell's window, in this process.
#include "HostTestSupport.h"

#include "AccentedNames.h"
#include "FavUtils.h"

#include "IdeWindow.h"
#include "MenuDump.h"
#include "PackageLoader.h"
#include "Paths.h"
#include "ScriptedModal.h"
#include "ToolRun.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <string>

using ui::ScriptedModalInteraction;

namespace {

// Adds to the private registry the shell's window, its services, a scripted modal interaction that
// records and answers dialogs, and a loader that loads packages into those services. The loader is
// declared last because it is built from the services and the modal.
class PackageTest : public PrivateRegistryTest {
protected:
    // Renders the host's main menu in the same text format as SampleFavoritesMenu.
    std::string Dump() { return DumpMenuBar(*services.HostGetMainMenu()); }

    IdeWindow window;
    QtToolServices services{window};
    ui::ScriptedModalInteraction modal;
    PackageLoader loader{services, &modal};
};

} // namespace

TEST_F(PackageTest, LoadsWithAboutBoxRegistersAndUnloadsLeavingAnUnchangedValueAlone) {
    StoreSampleFavorites();
    const std::vector<std::string> stored = StoredRecords();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    // The only dialog shown during the load is the About box.
    EXPECT_EQ(modal.Dialogs().size(), 1u);
    ASSERT_NE(loader.Expert(), nullptr);
    EXPECT_EQ(loader.Expert()->GetIDString(), "Favorite");
    // The Favorites menu must sit exactly between Edit and Search and match the sample menu line
    // for line.
    EXPECT_NE(Dump().find(std::string("EditMenu\t&Edit\n") + SampleFavoritesMenu +
                          "SearchMenu\t&Search\n"),
              std::string::npos)
        << Dump();

    // The package's info table must carry its description and its units, in that order.
    const TPackageInfoTable* info = loader.Info();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->description, "Quarvel\u00ae Pindrake Add-In");
    std::vector<std::string> units;
    for (int i = 0; i < info->unitCount; ++i)
        units.push_back(info->units[i].name);
    EXPECT_EQ(units, (std::vector<std::string>{"FavConsts", "FavUtils", "About", "AddToFav",
                                               "EditFav", "Favorite"}));

    // The QPointer becomes null once the QMenu is deleted, so this shows that Unload removes the
    // menu straight away.
    QPointer<QMenu> favorites = window.menuBar()->findChild<QMenu*>(QStringLiteral("FavoriteMenu"));
    ASSERT_FALSE(favorites.isNull());
    loader.Unload();
    EXPECT_TRUE(favorites.isNull());
    EXPECT_FALSE(loader.IsLoaded());
    // Nothing changed, so the value keeps even the unsorted order it was stored in.
    EXPECT_EQ(StoredRecords(), stored);
}

TEST_F(PackageTest, BothBuildsShowTheSameFavorites) {
    StoreSampleFavorites();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    const std::string fromFive = Dump();
    loader.Unload();
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE4_PATH), error)) << error.toStdString();
    // Both builds must produce the same menu, byte for byte, from the same stored value.
    EXPECT_EQ(Dump(), fromFive);
}

TEST_F(PackageTest, UnreadableFavoritesFailTheLoadAndStayAsTheyWere) {
    // Bytes the package cannot read as favorites. The snapshot taken afterwards shows that a
    // failed load writes nothing.
    StoreBytes({'T', 'P', 'F', '0', 0x0E, 'T', 'F', 'a'});
    const std::string before = RegistryContent();
    QString error;
    EXPECT_FALSE(loader.Load(QStringLiteral(QUENDLE5_PATH), error));
    EXPECT_TRUE(error.startsWith("Cannot load the favorites from "
                                 "HKEY_CURRENT_USER\\Favorites\\Items: "))
        << error.toStdString();
    EXPECT_FALSE(loader.IsLoaded());
    // The Favorites menu must not be added when the load fails.
    EXPECT_EQ(Dump().find("FavoriteMenu"), std::string::npos);
    EXPECT_EQ(RegistryContent(), before);
}

TEST_F(PackageTest, ALibraryWithoutTheEntryPointsIsRefused) {
    QString error;
    // This library lacks the package entry points, so Load must refuse it with a non-empty
    // message.
    EXPECT_FALSE(loader.Load(QStringLiteral(NOT_A_PACKAGE_PATH), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(loader.IsLoaded());
}

// The shell and the packages share one C++ runtime: what a package throws is caught by the
// shell's handler with its message, and the shell goes on.
TEST_F(PackageTest, AnExceptionThrownInThePackageReachesTheShell) {
    // QUENDLE_THROW_IN names the entry point the throwing package throws from. A throw in
    // Initialize or Register fails the load with that message. A throw in Finalize happens during
    // Unload, so the load succeeds. An empty name throws nowhere.
    const struct {
        const char* entry;
        bool loads;
    } cases[] = {{"Initialize", false}, {"Register", false}, {"Finalize", true}, {"", true}};
    // Keeps the scripted modal installed for the whole loop.
    const ui::ScopedModal installed(modal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        qputenv("QUENDLE_THROW_IN", c.entry);
        // Counting the boxes shown before the case lets only this case's error texts be compared.
        const qsizetype shownBefore = modal.ErrorTexts().size();
        QString error;
        EXPECT_EQ(loader.Load(QStringLiteral(THROWING_PACKAGE_PATH), error), c.loads);
        EXPECT_EQ(error.toStdString(),
                  c.loads ? "" : std::string("thrown in the package by ") + c.entry);
        loader.Unload();
        EXPECT_FALSE(loader.IsLoaded());
        // Finalize's exception, thrown while unloading, is shown in an error box.
        const QStringList shown = modal.ErrorTexts().mid(shownBefore);
        EXPECT_EQ(shown, std::string(c.entry) == "Finalize"
                             ? QStringList{QStringLiteral("thrown in the package by Finalize")}
                             : QStringList{});
    }
    // Clears the variable so later tests load the package without throwing.
    qunsetenv("QUENDLE_THROW_IN");
}

// The open shell follows the stored favorites: a change made by another program, the favorites
// tool here, shows in its menu (the registry's change notification on Windows, a file watch
// elsewhere).
TEST_F(PackageTest, AChangeByTheFavoritesToolReachesTheShellsMenu) {
    StoreSampleFavorites();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    // The tool gets the same registry arguments, followed by a rename of id 2, which is "Sample",
    // shown as FavItem_1_2.
    std::vector<std::string> rename = registry->Arguments();
    rename.insert(rename.end(), {"rename", "2", "renamed by the tool"});
    const testsupport::RunResult tool = testsupport::RunTool(rename);
    ASSERT_EQ(tool.status, 0) << tool.err;
    // The change arrives asynchronously, so this polls the menu for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Dump().find("FavItem_1_2\t&1 renamed by the tool\n") != std::string::npos; },
        10000))
        << Dump();
}

TEST_F(PackageTest, ChoosingFavoritesOpensThemInTheShell) {
    StoreSampleFavorites();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    // Trailing slash, so file names can be appended directly.
    const QString sample = QStringLiteral(EXAMPLES_DIR "/SampleProject/");
    // The shell holds what it opens by its absolute path (with its drive on Windows).
    const auto opened = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };
    const auto click = [this](const char* name) {
        QAction* action = window.menuBar()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };

    click("FavItem_1_2"); // the project
    EXPECT_EQ(window.ProjectName(), opened(sample + "Sample.dpr"));
    click("FavItem_3_7"); // a text file
    EXPECT_EQ(window.CurrentFile(), opened(sample + "README.txt"));
    // Choosing an open file again only shows an error box, and that box names the path as it is
    // stored, not the absolute one.
    click("FavItem_3_7");
    EXPECT_EQ(modal.ErrorTexts(),
              QStringList{"File: \"" + sample + "README.txt\" is already opened"});

    // Queues the answer for the file dialog that the folder favorite opens; the dialog must start
    // in the folder itself.
    modal.QueueOpenFile({sample + "Sources/TextTools.pas"});
    click("FavItem_4_8"); // the folder
    EXPECT_EQ(window.CurrentFile(), opened(sample + "Sources/TextTools.pas"));
    ASSERT_EQ(modal.OpenFiles().size(), 1u);
    EXPECT_EQ(modal.OpenFiles()[0].initialDir, sample + "Sources");
    // Three tabs are open: the project, README.txt and TextTools.pas.
    EXPECT_EQ(window.Tabs()->count(), 3);
}

// Accented favorites in the shell: the menu shows their names and choosing one opens its file,
// through the records' code page (ANSI on Windows) both ways; bytes an earlier build wrote on
// Windows (Windows-1252) name the same file there.
TEST_F(PackageTest, AccentedFavoritesShowAndOpenInTheShell) {
    testsupport::ExpectTheTestCodePage();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root(dir.path().toStdU16String());
    std::vector<std::string> records;
    QStringList files;
    // Each accented name gets a real file and the record text of its path, and files holds the
    // path the shell should open.
    for (const auto& [folder, file] : testsupport::AccentedNames) {
        records.push_back(testsupport::MakeNamedFile(root, folder, file));
        files << dir.path() + u'/' + QString::fromUtf8(folder) + u'/' + QString::fromUtf8(file);
    }
    testsupport::MakeNamedFile(root, "Données", "été.pas");
    // This extra record is written with single-byte accented characters, as an earlier Windows
    // build stored them, rather than through RecordTextOfPath.
    records.push_back(*RecordTextOfPath(root) + NativeSeparator() + "Donn\xE9" + "es" +
                      NativeSeparator() + "\xE9t\xE9.pas");
    // Only under code page 1252 do those bytes name the file; elsewhere its entry expects no file.
    files << (RecordCodePage() == 1252 ? dir.path() + QStringLiteral("/Données/été.pas") : "");
    // Each record gets parent 0, position "00"+i, type 3, id i+1, its path and its file name as
    // alias; e.g. i=0 gives "000000000|000|3|1|<path>|<name>". The position stays three digits
    // only while i is below 10.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = "000000000|00" + std::to_string(i) + "|3|" + std::to_string(i + 1) + "|" +
                     records[i] + "|" + ExtractFileName(records[i]);
    TFavoriteItems items;
    items.SetItems(TStringList(records));
    // LastID equals the record count, which is also the highest id.
    items.SetLastID(static_cast<int>(records.size()));
    items.SaveToReg();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();

    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // Index i and id i+1 give each entry's action name.
        auto* action = window.menuBar()->findChild<QAction*>(
            QStringLiteral("FavItem_%1_%2").arg(i).arg(i + 1));
        ASSERT_NE(action, nullptr);
        // Even without a file the entry still shows the decoded name, and choosing it ends in
        // exactly one error box.
        if (files[i].isEmpty()) { // off Windows the ANSI bytes name no file
            EXPECT_EQ(action->text(), QStringLiteral("&3 été.pas"));
            action->trigger();
            EXPECT_EQ(modal.ErrorTexts().size(), 1);
            continue;
        }
        EXPECT_EQ(action->text(), QStringLiteral("&%1 ").arg(i) + QFileInfo(files[i]).fileName());
        action->trigger();
        EXPECT_EQ(QFileInfo(window.CurrentFile()), QFileInfo(files[i]));
    }
    // The accented files opened, plus one more tab when the single-byte path names a real file.
    EXPECT_EQ(window.Tabs()->count(), 3 + (RecordCodePage() == 1252));
}

TEST_F(PackageTest, AnAliasTypedInTheEditDialogIsSaved) {
    StoreSampleFavorites();
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    modal.QueueDialog([](QDialog& dialog) {
        dialog.activateWindow();
        QApplication::processEvents();
        auto* grid = dialog.findChild<QTableView*>(QStringLiteral("grdItems"));
        // If the grid does not have focus, the script gives up with mrNone instead of typing into
        // the wrong control.
        if (grid == nullptr || !grid->hasFocus())
            return static_cast<int>(ui::mrNone);
        // The second top-level favorite, "Sample": F2, a new alias (the alias column takes no
        // "|"), Enter; then Enter for OK.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        // The visible line edit in the viewport is the in-place editor that F2 opened.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        if (editor == nullptr)
            return static_cast<int>(ui::mrNone);
        editor->selectAll();
        // The "|" is typed but does not survive; the alias is stored as "My project".
        QTest::keyClicks(editor, QStringLiteral("My |project"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // Enter on the grid, once the edit is done, confirms the dialog with OK.
        QTest::keyClick(grid, Qt::Key_Return);
        return ScriptedModalInteraction::ResultOf(dialog);
    });
    QAction* edit = window.menuBar()->findChild<QAction*>(QStringLiteral("EditFavoriteItem"));
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    EXPECT_TRUE(modal.AllAnswersUsed());
    // Two dialogs in all: the About box from the load, then the Edit dialog.
    ASSERT_EQ(modal.Dialogs().size(), 2u); // the About box at load, then the Edit dialog
    EXPECT_EQ(modal.Dialogs()[1].title, "Edit Favorites");
    EXPECT_NE(Dump().find("FavItem_1_2\t&1 My project\n"), std::string::npos) << Dump();

    // Unloading saves the changed value.
    loader.Unload();
    std::vector<std::string> expected = SampleRecords();
    // Replaces everything after the last "|", which is Sample's alias. Unlike an unchanged value,
    // the changed one is saved in sorted order.
    expected[1].replace(expected[1].rfind('|') + 1, std::string::npos, "My project");
    EXPECT_EQ(StoredRecords(), expected);
}

TEST_F(PackageTest, AddingFromTheMenuShowsTheFavoriteAndSavesIt) {
    QString error;
    ASSERT_TRUE(loader.Load(QStringLiteral(QUENDLE5_PATH), error)) << error.toStdString();
    // Made absolute, because the shell holds its project by an absolute path.
    const QString sample = QFileInfo(QStringLiteral(EXAMPLES_DIR "/SampleProject")).absoluteFilePath();
    ASSERT_TRUE(window.OpenProject(sample + "/Sample.dpr"));
    QAction* add = window.menuBar()->findChild<QAction*>(QStringLiteral("AddFavoriteItem"));
    ASSERT_NE(add, nullptr);

    // The package's own dialog, reached by its controls' names: a group of the sample's files.
    modal.QueueDialog([&sample](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("rdoGroup"))->click();
        // The stored paths below show a single separator after the folder, even though the folder
        // is typed with "//".
        dialog.findChild<QLineEdit*>(QStringLiteral("edtGroup"))->setText(sample + "//");
        dialog.findChild<QLineEdit*>(QStringLiteral("edtAlias"))->setText(QStringLiteral("All"));
        return ui::ScriptedModalInteraction::ClickButton(QStringLiteral("btnOk"))(dialog);
    });
    // The first add creates a group named "All" from the folder's files.
    add->trigger();
    // Then the current project, with the alias the dialog proposes.
    modal.QueueDialog(ui::ScriptedModalInteraction::ClickButton(QStringLiteral("btnOk")));
    add->trigger();
    EXPECT_TRUE(modal.ErrorTexts().isEmpty()) << modal.ErrorTexts().join(u'\n').toStdString();

    // The shell names its project in the platform's own spelling.
    const std::string project = QDir::toNativeSeparators(sample + "/Sample.dpr").toStdString();
    // A folder's files are named with the platform's separator after the folder.
    const std::string in = sample.toStdString() + NativeSeparator();
    // In the expected menu the group got id 1, its files ids 2 to 6 and the project id 7. The
    // project stands at position 0 with the group after it.
    EXPECT_NE(Dump().find("  Sep_0\t-\n"
                          "  FavItem_0_7\t&0 Sample.dpr\n"
                          "  FavSep_1\t-\n"
                          "  FavItem_1_1\t&1 All\n"
                          "    FavItem_2_2\t&0 Sample.bpg\n"
                          "    FavItem_3_3\t&1 Sample.dpr\n"
                          "    FavItem_4_4\t&2 SampleTools.dpk\n"
                          "    FavSep_5\t-\n"
                          "    FavItem_5_5\t&3 MainForm.pas\n"
                          "    FavItem_6_6\t&4 Utils.pas\n"
                          "SearchMenu\t&Search\n"),
              std::string::npos)
        << Dump();
    loader.Unload();
    std::vector<std::string> records = StoredRecords();
    // Sorted before comparing, so the test does not depend on the order in which the records were
    // saved.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::string>{
                                   "000000000|000|0|7|" + project + "|Sample.dpr",
                                   "000000000|001|5|1||All",
                                   "000000001|000|0|2|" + in + "Sample.bpg|Sample.bpg",
                                   "000000001|001|0|3|" + in + "Sample.dpr|Sample.dpr",
                                   "000000001|002|1|4|" + in + "SampleTools.dpk|SampleTools.dpk",
                                   "000000001|003|2|5|" + in + "MainForm.pas|MainForm.pas",
                                   "000000001|004|2|6|" + in + "Utils.pas|Utils.pas",
                               }));
}
