// The expert from construction to destruction: loading, the menu's place, saving, and what
// happens when the stored favorites cannot be read or written.
#include "AddinFixture.h"

#include "FavConsts.h"
#include "FavRecovery.h"
#include "FavUtils.h"
#include "Registry.h"
#include "RegistryLock.h"

#include <QDir>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds the registry lock from another thread for as long as it lives, as another program's
// save would.
class LockHeldElsewhere {
public:
    // Starts a thread that takes the registry lock on "\\Favorites", signals `taken` and then
    // blocks on FRelease. The constructor waits on `taken`, so the lock is already held when
    // construction returns. That wait also keeps the reference capture of the local `taken` valid
    // for as long as the thread uses it.
    LockHeldElsewhere() {
        std::promise<void> taken;
        FHolder = std::thread([this, &taken] {
            const TRegistryLock lock("\\Favorites");
            taken.set_value();
            FRelease.get_future().wait();
        });
        taken.get_future().wait();
    }
    // FRelease must be set before the join: the thread is blocked on FRelease, so joining first
    // would never return. Once it is set, the lock object goes out of scope inside the thread, and
    // the join waits for that release.
    ~LockHeldElsewhere() {
        FRelease.set_value();
        FHolder.join();
    }

private:
    std::promise<void> FRelease;
    std::thread FHolder;
};

// The host's top-level menus without the expert. Tests expect this list again after destruction or
// after a failed load.
const std::vector<std::string> HostMenus = {"FileMenu", "EditMenu", "SearchMenu", "ViewMenu",
                                            "HelpMenu"};

// The same menus with the expert's menu placed in front of SearchMenu.
std::vector<std::string> WithFavorites() {
    return {"FileMenu", "EditMenu", "FavoriteMenu", "SearchMenu", "ViewMenu", "HelpMenu"};
}

// Reads the stored value through a separate collection, so the result shows what was saved rather
// than what the expert holds in memory.
std::vector<std::string> LoadedRecords() {
    TFavoriteItems items;
    items.LoadFromReg();
    return items.Items().Lines();
}

} // namespace

using ExpertLifeTest = AddinTest;

// The menu and each of its entries must carry the same flags value, 6.
TEST_F(ExpertLifeTest, MenuGoesInFrontOfSearchAndLeavesAtDestruction) {
    CreateExpert();
    EXPECT_EQ(host.TopLevelNames(), WithFavorites());
    const auto favorites = host.Find("FavoriteMenu");
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->caption, "F&avorites");
    EXPECT_EQ(favorites->flags, 6);
    for (const auto& entry : favorites->children)
        EXPECT_EQ(entry->flags, 6) << entry->name;
    // The main-menu interface obtained for the insertion was freed.
    EXPECT_EQ(host.liveMainMenus, 0);

    // Destroying the expert must take out the menu it inserted.
    expert.reset();
    EXPECT_EQ(host.TopLevelNames(), HostMenus);
}

TEST_F(ExpertLifeTest, WithoutASearchMenuTheMenuGoesLast) {
    // Removes the third top-level menu, SearchMenu, so the expert has nothing to insert in front
    // of.
    host.bar->children.erase(host.bar->children.begin() + 2);
    CreateExpert();
    EXPECT_EQ(host.TopLevelNames(), (std::vector<std::string>{"FileMenu", "EditMenu", "ViewMenu",
                                                              "HelpMenu", "FavoriteMenu"}));
}

TEST_F(ExpertLifeTest, SavesTheSortedCollectionAtDestruction) {
    const std::vector<std::string> sorted = {Record(0, 0, fitProject, 1, "/p/A.dpr", "A"),
                                             Record(0, 1, fitGroup, 2, "", "G"),
                                             Record(2, 0, fitUnit, 3, "/p/B.pas", "B")};
    // Stored as B, A, G with last id 12. Raising the last id to 13 is the change that makes the
    // destructor save. The value read back must hold A, G, B in `sorted` order and last id 13.
    StoreFavorites({sorted[2], sorted[0], sorted[1]}, 12);
    CreateExpert();
    expert->FavoriteItems().SetLastID(13);
    expert.reset();

    EXPECT_EQ(LoadedRecords(), sorted);
    TFavoriteItems saved;
    saved.LoadFromReg();
    EXPECT_EQ(saved.LastID(), 13);
}

// Both the folder listing and the registry snapshot are taken before the expert exists. A load and
// unload with no changes must leave both as they were and show no error.
TEST_F(ExpertLifeTest, ALoadAndUnloadWithoutChangesWriteNothing) {
    const QDir folder(dir.path());
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const std::string stored = registry->Snapshot();
    CreateExpert(); // no registry file yet: no favorites
    EXPECT_EQ(expert->FavoriteItems().Items().Count(), 0);
    expert.reset();
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(registry->Snapshot(), stored);
    EXPECT_TRUE(modal.ErrorTexts().empty());
}

// Each case writes raw bytes straight to the items value. Construction must then throw a message
// that starts with the prefix, gives a reason and ends with the repair command. The menu must stay
// out, and the bytes must be left exactly as written.
TEST_F(ExpertLifeTest, UnreadableFavoritesStopTheLoadAndAreLeftAlone) {
    const std::string prefix =
        "Cannot load the favorites from HKEY_CURRENT_USER\\Favorites\\Items: ";
    struct Case {
        std::string label;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"not a component stream", {'n', 'o', 'p', 'e'}},
        {"cut short", {'T', 'P', 'F', '0', 0x0E, 'T', 'F', 'a', 'v'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRegIniFile("\\Favorites")
            .WriteBinaryData(std::string(sFavIdent), c.bytes.data(), c.bytes.size());
        // Construction is expected to throw. Reaching ADD_FAILURE means the bad value was
        // accepted.
        try {
            CreateExpert();
            ADD_FAILURE() << "the expert was created";
        } catch (const std::exception& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.substr(0, prefix.size()), prefix);
            EXPECT_GT(message.size(), prefix.size()) << "the reason is missing";
            // The repair of this registry file (RepairTest checks how it is named).
            const std::string hint = "run: " + RepairCommand();
            EXPECT_EQ(message.substr(message.size() - hint.size()), hint) << message;
        }
        EXPECT_EQ(host.TopLevelNames(), HostMenus);
        EXPECT_EQ(StoredBytes(), c.bytes);
    }
}

// A value stored as text also makes construction throw. The registry is left byte for byte as it
// was.
TEST_F(ExpertLifeTest, FavoritesStoredAsTextAreNotOverwritten) {
    registry->StoreItemsAsText("text");
    const std::string before = registry->Snapshot();
    EXPECT_THROW(CreateExpert(), std::exception);
    EXPECT_EQ(host.TopLevelNames(), HostMenus);
    EXPECT_EQ(registry->Snapshot(), before);
}

// With a 200 ms lock timeout, each blocked save gives up quickly. The body runs twice. In both
// runs the add shows exactly one error. If the lock is still held at unload, the destructor's save
// fails too, giving shown + 2 errors, and only the original record A stays stored. If the lock is
// released first, the retry succeeds with no new error and two records are stored.
TEST_F(ExpertLifeTest, FailedSaveAfterAChangeIsShownKeptInMemoryAndTriedAgainAtUnload) {
    SetRegistryLockTimeout(std::chrono::milliseconds(200));
    for (const bool writableAtUnload : {false, true}) {
        SCOPED_TRACE(writableAtUnload ? "writable again at unload" : "still blocked at unload");
        const std::size_t shown = modal.ErrorTexts().size();
        StoreFavorites({Record(0, 0, fitUnit, 1, "/p/A.pas", "A")}, 1);
        CreateExpert();
        // Another writer holds the registry: every save gives up after the timeout.
        auto blocker = std::make_unique<LockHeldElsewhere>();

        expert->AddFavorites({fitFile, "B", "/p/B.txt", {}});
        ASSERT_EQ(modal.ErrorTexts().size(), shown + 1);
        EXPECT_TRUE(modal.ErrorTexts().back().startsWith(
            "Cannot save the favorites to HKEY_CURRENT_USER\\Favorites\\Items: "))
            << modal.ErrorTexts().back().toStdString();
        // The failed save does not drop the addition: B is still in the menu as its second entry.
        EXPECT_NE(FavoritesMenu().find("&1 B"), std::string::npos) << FavoritesMenu();

        if (writableAtUnload)
            blocker.reset();
        expert.reset();
        EXPECT_EQ(modal.ErrorTexts().size(), shown + (writableAtUnload ? 1u : 2u));
        EXPECT_EQ(host.TopLevelNames(), HostMenus);
        // Releases the lock in the blocked run before the records are read back. In the other run
        // the pointer is already empty and nothing happens.
        blocker.reset();
        EXPECT_EQ(LoadedRecords().size(), writableAtUnload ? 2u : 1u);
    }
    // Puts the timeout back to 0 ms so the 200 ms setting does not carry over.
    SetRegistryLockTimeout(std::chrono::milliseconds(0));
}

// SetUp already showed the about box once. Creating the expert adds none, and the About entry
// shows a second dialog with the same object name.
TEST_F(ExpertLifeTest, AboutBoxAtLoadAndFromTheMenu) {
    // Once by the unit's initialisation in SetUp.
    ASSERT_EQ(modal.Dialogs().size(), 1u);
    CreateExpert();
    EXPECT_EQ(modal.Dialogs().size(), 1u);
    ASSERT_TRUE(host.Click("AboutFavoriteItem"));
    ASSERT_EQ(modal.Dialogs().size(), 2u);
    EXPECT_EQ(modal.Dialogs()[1].objectName, modal.Dialogs()[0].objectName);
}

// Registration hands the expert to the host, which lists it by the id "Favorite", and the menu
// goes in as it does for CreateExpert.
TEST_F(ExpertLifeTest, RegisterHandsTheExpertToTheHost) {
    RegisterLibraryExpert(new TFavoriteExpert());
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0]->GetIDString(), "Favorite");
    EXPECT_EQ(host.TopLevelNames(), WithFavorites());
}
