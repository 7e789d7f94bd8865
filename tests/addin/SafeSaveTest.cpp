// Saving at unload while others write the same favorites: a second IDE, the favorites tool.
#include "AddinFixture.h"

#include "EditFavoritesWnd.h"
#include "FavRecovery.h"
#include "FavTestSupport.h"
#include "Registry.h"
#include "ToolRun.h"

#include <QDir>
#include <QStringList>

#include <map>

namespace {

using namespace favtest;

// These are the stored favorites every test starts from. From the checks below, field 5 of a
// record is its alias, field 4 its path and field 3 a number the tests compare between records;
// c.pas is entered below the group "G".
const std::vector<std::string> Start = {
    R(0, 0, fitUnit, 1, "/p/a.pas", "a"),
    R(0, 1, fitFile, 2, "/p/b.txt", "b"),
    R(0, 2, fitGroup, 3, "", "G"),
    R(3, 0, fitUnit, 4, "/p/c.pas", "c"),
};

// What the Edit command does: the dialog edits a copy, which OK assigns back.
void ThroughEditDialog(TFavoriteExpert& expert, const Edit& edit) {
    // The edit works on a copy, and only the Assign back reaches the expert. This is what the
    // expert saves at unload.
    TFavoriteItems copy;
    copy.Assign(expert.FavoriteItems());
    edit(copy);
    expert.FavoriteItems().Assign(copy);
}

// What the Add command does: an add request at the top level.
void ThroughAddCommand(TFavoriteExpert& expert, const TStringList& lines) {
    // A parent of 0 puts the new entry at the top level. With "5" as the first line, the request
    // is a group of the listed files, so "/p/x.pas" lands inside a group aliased "from first".
    int parent = 0;
    expert.FavoriteItems().AddItems(parent, TAddRequest::FromLines(lines));
}

// The stored favorites by alias.
std::map<std::string, std::string> StoredByAlias() {
    TFavoriteItems items;
    items.LoadFromReg();
    std::map<std::string, std::string> byAlias;
    for (const std::string& r : items.Items())
        EXPECT_TRUE(byAlias.emplace(GetPart(r, 5, '|'), r).second) << r;
    return byAlias;
}

} // namespace

using SafeSaveTest = AddinTest;

// Two experts load the same store, change it in interleaved steps and are destroyed in both
// orders. Each destruction saves, so the second save must merge in the first one's changes instead
// of overwriting them.
TEST_F(SafeSaveTest, TwoIdesKeepEveryChangeWhicheverClosesLast) {
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
        StoreFavorites(Start, 4);
        auto first = std::make_unique<TFavoriteExpert>();
        auto second = std::make_unique<TFavoriteExpert>();
        ThroughAddCommand(*first, {"5", "from first", "/p/x.pas"});
        // The second expert removes c.pas, the entry inside group G, and gives b a new path.
        ThroughEditDialog(*second, Then(Remove(4), Repoint(2, "/q/b.txt")));
        // The first expert renames entry 1 and exchanges the places of entries 1 and 2, so b ends
        // up before the renamed entry.
        ThroughEditDialog(*first, Then(Rename(1, "renamed by first"), Exchange(1, 2)));
        ThroughAddCommand(*second, {"2", "from second", "/p/y.pas"});
        if (firstClosesFirst)
            first.reset();
        second.reset();
        first.reset();

        std::map<std::string, std::string> stored = StoredByAlias();
        // "x.pas" is the alias the grouped file gets from its own name.
        ASSERT_TRUE(stored.count("renamed by first") && stored.count("b") &&
                    stored.count("from first") && stored.count("x.pas") &&
                    stored.count("from second"));
        EXPECT_FALSE(stored.count("c"));
        EXPECT_EQ(GetPart(stored["b"], 4, '|'), "/q/b.txt");
        // Field 1 orders the entries, so after the exchange b's value is the smaller one.
        EXPECT_LT(GetIntPart(stored["b"], 1, '|'), GetIntPart(stored["renamed by first"], 1, '|'));
        // The grouped file's field 0 equals the new group's field 3, so it is filed under the
        // group the first expert added.
        EXPECT_EQ(GetIntPart(stored["x.pas"], 0, '|'), GetIntPart(stored["from first"], 3, '|'));
        // Both experts added a group from the same starting numbers, so the merge must give the
        // two groups different numbers in field 3.
        EXPECT_NE(GetIntPart(stored["from second"], 3, '|'), GetIntPart(stored["from first"], 3, '|'));
        EXPECT_TRUE(modal.ErrorTexts().empty());
        // Replacing the stored favorites must leave at least one backup behind.
        EXPECT_FALSE(ListBackups().empty());
    }
}

// The command-line tool writes while the expert holds its loaded copy. The expert's save at reset
// must keep the tool's entry as well as its own changes.
TEST_F(SafeSaveTest, TheToolWritingWhileTheIdeRunsLosesNothing) {
    StoreFavorites(Start, 4);
    CreateExpert();
    const std::string file = MakeFile("Tool.pas");
    // The registry arguments point the tool at the same store the expert uses.
    std::vector<std::string> add = registry->Arguments();
    add.insert(add.end(), {"add", "--alias", "by tool", file});
    const testsupport::RunResult tool = testsupport::RunTool(add);
    ASSERT_EQ(tool.status, 0) << tool.err;

    ThroughAddCommand(*expert, {"3", "by ide", "/p/ide.txt"});
    ThroughEditDialog(*expert, Rename(1, "renamed in the ide"));
    expert.reset();

    std::map<std::string, std::string> stored = StoredByAlias();
    ASSERT_TRUE(stored.count("by tool") && stored.count("by ide") &&
                stored.count("renamed in the ide"));
    // The tool stores the path in the platform's own spelling.
    EXPECT_EQ(GetPart(stored["by tool"], 4, '|'),
              QDir::toNativeSeparators(QString::fromStdString(file)).toStdString());
    // The tool and the expert numbered their new entries independently, yet they must end up with
    // different numbers.
    EXPECT_NE(GetIntPart(stored["by tool"], 3, '|'), GetIntPart(stored["by ide"], 3, '|'));
    EXPECT_TRUE(modal.ErrorTexts().empty());
}

TEST_F(SafeSaveTest, TheEditDialogsChangesMergeWithAnotherWritersSave) {
    StoreFavorites(Start, 4);
    CreateExpert();
    // This second writer loads after the expert and saves before the Edit command runs, so the
    // dialog's result must merge with that save.
    TFavoriteItems other; // another IDE, which closes first
    other.LoadFromReg();
    Then(Add(fitFile, 0, "/p/other.txt", "from the other IDE"), Rename(2, "b by other"))(other);
    other.SaveToReg();

    modal.QueueDialog([](QDialog& dialog) {
        // Cell (1,1) holds the alias of the first entry, "a".
        static_cast<TEditFavoritesWnd&>(dialog).grdItems->SetCell(1, 1, QStringLiteral("a by edit"));
        return ui::ScriptedModalInteraction::ClickButton("btnOk")(dialog);
    });
    ASSERT_TRUE(host.Click("EditFavoriteItem"));
    ASSERT_TRUE(modal.AllAnswersUsed());
    expert.reset();

    std::map<std::string, std::string> stored = StoredByAlias();
    EXPECT_TRUE(stored.count("a by edit") && stored.count("b by other") &&
                stored.count("from the other IDE"))
        << testing::PrintToString(stored);
    // The edited entry keeps field 3 as 1, so it was changed in place, not added again.
    EXPECT_EQ(GetIntPart(stored["a by edit"], 3, '|'), 1);
}

TEST_F(SafeSaveTest, BackupThatCannotBeWrittenIsShownAndTheFavoritesAreSaved) {
    StoreFavorites(Start, 4);
    CreateExpert();
    ThroughEditDialog(*expert, Rename(1, "renamed"));
    // A folder below a plain file cannot be created, so writing the backup fails during the save
    // that happens at reset.
    SetBackupFolder(MakeFile("blocker") + "/backups");
    expert.reset();
    // Clearing the setting keeps the blocked folder out of later tests.
    SetBackupFolder("");

    // The failed backup produces exactly one message, and the favorites are still written, as the
    // last check shows.
    ASSERT_EQ(modal.ErrorTexts().size(), 1);
    EXPECT_TRUE(modal.ErrorTexts()[0].startsWith(
        "The favorites were saved, but the value they replaced could not be kept as a backup: "))
        << modal.ErrorTexts()[0].toStdString();
    EXPECT_TRUE(StoredByAlias().count("renamed"));
}
