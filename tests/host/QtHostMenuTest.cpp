// The host's menu interfaces over real Qt menus.
#include "QtHostMenu.h"
#include "IdeWindow.h"
#include "MenuDump.h"
#include "ScriptedModal.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Inserts an entry at the given index with caption "x" by default, no shortcut, DefaultMenuFlags
// and an optional click handler, and returns the owning interface.
std::unique_ptr<TIMenuItemIntf> Insert(TIMenuItemIntf& menu, int index, const std::string& name,
                                       const std::string& caption = "x",
                                       TIMenuClickEvent onClick = nullptr,
                                       const std::string& hint = "") {
    return menu.MenuInsertItem(index, caption, name, hint, 0, 0, 0, DefaultMenuFlags,
                               std::move(onClick));
}

QAction* ActionOf(TIMenuItemIntf& item) {
    // A dynamic_cast on a reference throws std::bad_cast if the item is not a QtMenuItem.
    return dynamic_cast<QtMenuItem&>(item).Action();
}

std::vector<std::string> Names(TIMenuItemIntf& menu) {
    // Collects the names in index order, one lookup per position.
    std::vector<std::string> names;
    for (int i = 0; i < menu.MenuGetItemCount(); ++i)
        names.push_back(menu.MenuGetItem(i)->MenuGetName());
    return names;
}

// Installs the scripted modal in SetUp so error boxes are recorded, and restores the previous one
// in TearDown. mainMenu is declared after window because it wraps the window's menu bar.
class QtHostMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = ui::SetModal(&modal);
        search = mainMenu.MainMenuFindItem("SearchMenu");
        // ASSERT inside SetUp ends the test when the Search menu cannot be found.
        ASSERT_TRUE(search);
    }
    void TearDown() override { ui::SetModal(previous); }

    IdeWindow window;
    QtMainMenu mainMenu{window.menuBar()};
    ui::ScriptedModalInteraction modal;
    ui::ModalInteraction* previous = nullptr;
    std::unique_ptr<TIMenuItemIntf> search;
};

} // namespace

TEST_F(QtHostMenuTest, ShellOffersTheHostMenus) {
    const auto bar = mainMenu.MainMenuGetItems();
    EXPECT_EQ(Names(*bar), (std::vector<std::string>{"FileMenu", "EditMenu", "SearchMenu",
                                                     "ViewMenu", "ProjectMenu", "RunMenu",
                                                     "ComponentMenu", "ToolsMenu", "HelpMenu"}));
    // Search is the third entry of the bar, at index 2.
    EXPECT_EQ(search->MenuGetIndex(), 2);
    const auto file = mainMenu.MainMenuFindItem("FileMenu");
    EXPECT_EQ(Names(*file),
              (std::vector<std::string>{"FileOpenProjectItem", "FileOpenItem", "FileCloseItem",
                                        "FileSep1", "FileExitItem"}));
}

TEST_F(QtHostMenuTest, InsertGoesBeforeTheIndexAndCountAppends) {
    struct Case {
        int index;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {0, {"new", "a", "b"}},
        {1, {"a", "new", "b"}},
        {2, {"a", "b", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case builds a fresh Scratch menu at the start of the bar and destroys it at the
        // end, so every case starts from two entries.
        auto menu = Insert(*mainMenu.MainMenuGetItems(), 0, "Scratch");
        Insert(*menu, 0, "a");
        Insert(*menu, 1, "b");
        const auto added = Insert(*menu, c.index, "new");
        EXPECT_EQ(Names(*menu), c.after);
        EXPECT_EQ(added->MenuGetIndex(), c.index);
        // Once three entries exist, index 3 would append, while 4 and -1 are out of range.
        EXPECT_THROW(Insert(*menu, 4, "late"), std::out_of_range);
        EXPECT_THROW(Insert(*menu, -1, "early"), std::out_of_range);
        menu->MenuDestroyItem();
    }
}

TEST_F(QtHostMenuTest, MenuBarInsertStandsBeforeSearch) {
    // Inserting at Search's own index puts the new menu before Search, which moves to index 3.
    const auto favorites =
        Insert(*mainMenu.MainMenuGetItems(), search->MenuGetIndex(), "FavoriteMenu", "F&avorites");
    EXPECT_EQ(favorites->MenuGetIndex(), 2);
    EXPECT_EQ(search->MenuGetIndex(), 3);
    auto* menu = window.menuBar()->findChild<QMenu*>("FavoriteMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "F&avorites");
    // The bar's action at index 2 is the new menu's own action.
    EXPECT_EQ(window.menuBar()->actions().at(2), menu->menuAction());
}

TEST_F(QtHostMenuTest, SeparatorsAndSubMenus) {
    const auto menu = Insert(*mainMenu.MainMenuGetItems(), 2, "FavoriteMenu");
    const auto sep = Insert(*menu, 0, "Sep_0", "-");
    const auto group = Insert(*menu, 1, "FavItem_0_1", "&0 Group");
    EXPECT_EQ(sep->MenuGetCaption(), "-");
    // A "-" caption turns the entry into a separator.
    EXPECT_TRUE(ActionOf(*sep)->isSeparator());
    // An entry without sub-entries is a plain command.
    QAction* groupAction = ActionOf(*group);
    // The entry gets no sub-menu until its first child is inserted.
    EXPECT_EQ(groupAction->menu(), nullptr);
    EXPECT_EQ(group->MenuGetItemCount(), 0);

    const auto inner = Insert(*group, 0, "FavItem_1_2", "&0 Inner", nullptr, "/p/Inner.pas");
    // Inserting the first child gives the entry a sub-menu.
    ASSERT_NE(groupAction->menu(), nullptr);
    // Hints show as tooltips, in the menu and in its sub-menus.
    EXPECT_EQ(ActionOf(*inner)->toolTip(), "/p/Inner.pas");
    EXPECT_TRUE(groupAction->menu()->toolTipsVisible());
    EXPECT_TRUE(ActionOf(*menu)->menu()->toolTipsVisible());
    EXPECT_EQ(group->MenuGetName(), "FavItem_0_1");
    EXPECT_EQ(group->MenuGetCaption(), "&0 Group");
    EXPECT_EQ(group->MenuGetItemCount(), 1);
    // MainMenuFindItem finds nested entries by name, not just top-level ones.
    EXPECT_EQ(mainMenu.MainMenuFindItem("FavItem_1_2")->MenuGetCaption(), "&0 Inner");
    // The dump indents two spaces per level and separates name and caption with a tab; "x" is the
    // default caption from Insert.
    EXPECT_NE(DumpMenuBar(mainMenu).find("FavoriteMenu\tx\n"
                                         "  Sep_0\t-\n"
                                         "  FavItem_0_1\t&0 Group\n"
                                         "    FavItem_1_2\t&0 Inner\n"
                                         "SearchMenu\t&Search\n"),
              std::string::npos);
}

TEST_F(QtHostMenuTest, DestroyRemovesAtOnceWithSubEntries) {
    const auto menu = Insert(*mainMenu.MainMenuGetItems(), 2, "FavoriteMenu");
    const auto group = Insert(*menu, 0, "Group");
    const auto inner = Insert(*group, 0, "Inner");
    QPointer<QAction> groupAction = ActionOf(*group);
    QPointer<QAction> innerAction = ActionOf(*inner);
    QPointer<QMenu> subMenu = groupAction->menu();

    // Destroying the group also deletes its child and its sub-menu.
    EXPECT_TRUE(group->MenuDestroyItem());
    // Gone now, not at the next event loop: the package may be unloaded right after.
    EXPECT_TRUE(groupAction.isNull());
    EXPECT_TRUE(innerAction.isNull());
    EXPECT_TRUE(subMenu.isNull());
    EXPECT_EQ(menu->MenuGetItemCount(), 0);
    // A destroyed entry answers harmlessly.
    EXPECT_EQ(group->MenuGetName(), "");
    EXPECT_FALSE(group->MenuDestroyItem());

    QPointer<QMenu> favorites = window.menuBar()->findChild<QMenu*>("FavoriteMenu");
    EXPECT_TRUE(menu->MenuDestroyItem());
    EXPECT_TRUE(favorites.isNull());
    EXPECT_EQ(mainMenu.MainMenuFindItem("FavoriteMenu"), nullptr);
    // With Favorites gone, Search moves back to index 2.
    EXPECT_EQ(search->MenuGetIndex(), 2);
}

TEST_F(QtHostMenuTest, ClicksReachTheHandlerAndErrorsEndInAnErrorBox) {
    const auto menu = Insert(*mainMenu.MainMenuGetItems(), 2, "FavoriteMenu");
    std::vector<std::string> clicked;
    const auto ok = Insert(*menu, 0, "Ok", "Ok",
                           [&](TIMenuItemIntf& item) { clicked.push_back(item.MenuGetName()); });
    const auto failing = Insert(*menu, 1, "Failing", "Failing", [](TIMenuItemIntf&) {
        throw std::runtime_error("the add-in failed");
    });
    // A handler that throws a non-standard exception must also end in an error box, one with a
    // non-empty text.
    const auto odd = Insert(*menu, 2, "Odd", "Odd", [](TIMenuItemIntf&) { throw 42; });

    ActionOf(*ok)->trigger();
    ActionOf(*failing)->trigger();
    ActionOf(*odd)->trigger();

    // The handlers that threw recorded no click, and each throw produced one error box; the
    // std::exception shows its own message.
    EXPECT_EQ(clicked, std::vector<std::string>{"Ok"});
    ASSERT_EQ(modal.ErrorTexts().size(), 2);
    EXPECT_EQ(modal.ErrorTexts()[0], "the add-in failed");
    EXPECT_FALSE(modal.ErrorTexts()[1].isEmpty());
}

// A menu held open while the add-in rebuilds it is laid out again once the rebuild is over:
// it fits its new entries, and it knows them.
TEST_F(QtHostMenuTest, AShownMenuRebuiltFitsItsNewEntries) {
    const auto menu = Insert(*mainMenu.MainMenuGetItems(), 2, "FavoriteMenu");
    Insert(*menu, 0, "first");
    auto* shown = window.menuBar()->findChild<QMenu*>("FavoriteMenu");
    // The menu is popped up and its height measured while it holds a single entry.
    shown->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const int before = shown->height();
    menu->MenuGetItem(0)->MenuDestroyItem();
    int clicks = 0;
    for (int i = 0; i < 6; ++i)
        Insert(*menu, i, "entry" + std::to_string(i), "Entry " + std::to_string(i),
               [&](TIMenuItemIntf&) { ++clicks; });
    // With six entries in place of one, the shown menu must grow to more than four times its old
    // height.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->height() > 4 * before; }))
        << before << " -> " << shown->height();
    const QRect last = shown->actionGeometry(shown->actions().back());
    // The last entry must lie fully inside the menu's rectangle.
    EXPECT_TRUE(shown->rect().contains(last)) << "the last entry is cut off";
    int told = 0;
    QObject::connect(shown, &QMenu::triggered, [&] { ++told; });
    // Triggering the new last entry must reach its handler once and the menu's triggered signal
    // once.
    shown->actions().back()->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(told, 1) << "the menu does not know its new entry";
    menu->MenuDestroyItem();
}

TEST_F(QtHostMenuTest, ShortCutsBecomeKeysOfTheEntry) {
    const struct {
        int shortCut;
        QString key; // portable text; empty: no key
    } cases[] = {
        {ShortCut('F', scCtrl | scAlt), QStringLiteral("Ctrl+Alt+F")},
        {ShortCut('7', scShift), QStringLiteral("Shift+7")},
        {0x70 | scCtrl, QStringLiteral("Ctrl+F1")},
        {0x7B, QStringLiteral("F12")},
        {0, QString()},
        {0x0D | scCtrl, QString()}, // a key the host offers no shortcut for
    };
    // Compares portable text so the result does not depend on the platform; the shortcut is
    // printed in hex when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(KeyOfShortCut(c.shortCut).toString(QKeySequence::PortableText), c.key)
            << std::hex << c.shortCut;

    // The key chooses the entry while its menu is closed.
    window.show();
    // The shortcut only reaches the window once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    const auto menu = Insert(*mainMenu.MainMenuGetItems(), 0, "FavoriteMenu", "F&avorites");
    const auto find =
        menu->MenuInsertItem(0, "&Find Favorite...", "FindFavoriteItem", "",
                             ShortCut('F', scCtrl | scAlt), 0, 0, DefaultMenuFlags,
                             [&clicks](TIMenuItemIntf&) { ++clicks; });
    EXPECT_EQ(ActionOf(*find)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    // The key combination must choose the entry while its menu is still closed.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}
