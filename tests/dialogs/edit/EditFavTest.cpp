/*
 * Checks the Edit Favorites dialog through the EditFavTest fixture. It covers the form's fixed
 * layout and tab order against a golden dump, and how the tree of groups and the grid are filled
 * from stored records. It also checks which item buttons each current row enables and how clicks
 * and drags move the current row. Finally, typed aliases must reach the favorites on OK, while
 * every other way of closing leaves them untouched. Most tests open the dialog on a list of
 * records, then read back the tree, the grid aliases and a six-slot button string through fixture
 * helpers.
 */
#include "EditFav.h"
#include "EditFavFixture.h"
#include "FormDump.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using ui::ScriptedModalInteraction;

namespace {

TEST_F(EditFavTest, FormControlsBoundsCaptionsAndTabOrder) {
    // Built directly rather than through Open, so only the designed state is checked, before any
    // records are loaded.
    TEditFavoritesWnd form;
    EXPECT_EQ(form.windowTitle(), "Edit Favorites");
    EXPECT_EQ(form.size(), QSize(547, 286));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(TEditFavoritesWnd::FormHelpContext, 130);
    // Every control's place, parent and caption.
    const std::string diff =
        CompareWithGolden(DumpForm(form), FORM_GOLDEN_DIR "/EditFavoritesWnd.form.txt");
    // The diff is empty on a match and is streamed as the failure message otherwise.
    EXPECT_TRUE(diff.empty()) << diff;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        // The width is measured with the '&' that marks an access key removed, since it is not
        // drawn; 65 pixels is the limit each caption must fit.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text().remove('&')), 65)
            << button->objectName().toStdString();
    }
    // The next control Tab goes to, disabled ones included.
    const auto nextTabStop = [](QWidget* w) {
        // Stepping at least once skips the starting widget; the loop stops at the first widget
        // whose focus policy includes Tab focus, and isEnabled is never checked, so a disabled
        // control still counts as a stop.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    QWidget* const tabOrder[] = {
        form.tvGroups, form.grdItems, form.btnOpen, form.btnAdd,    form.btnEdit, form.btnDelete,
        form.btnUp,    form.btnDown,  form.btnOk,   form.btnCancel, form.btnHelp, form.btnAbout,
    };
    // Each control must lead to the next: twelve controls give eleven pairs, and the last one is
    // not followed back around to the first.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        EXPECT_EQ(nextTabStop(tabOrder[i])->objectName(), tabOrder[i + 1]->objectName());
    EXPECT_EQ(form.btnUp->property("tag").toInt(), -1);
    EXPECT_EQ(form.btnDown->property("tag").toInt(), 1);
    EXPECT_TRUE(form.btnOk->isDefault());
    EXPECT_EQ(form.tvGroups->indentation(), 19);
    EXPECT_EQ(form.tvGroups->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Cell takes the column first and the row second, with row 0 as the caption row; column 0 is
    // the picture column, column 1 the alias.
    EXPECT_EQ(form.grdItems->ColCount(), 2);
    EXPECT_EQ(form.grdItems->ColWidth(0), 164);
    EXPECT_EQ(form.grdItems->ColWidth(1), 94);
    EXPECT_EQ(form.grdItems->DefaultRowHeight(), 18);
    // The grid starts disabled; only loaded rows enable it.
    EXPECT_FALSE(form.grdItems->isEnabled());
    EXPECT_EQ(form.grdItems->Cell(0, 0), "File, folder or group");
    EXPECT_EQ(form.grdItems->Cell(1, 0), "Alias");
    EXPECT_EQ(form.ilItems.Count(), 8);
    EXPECT_EQ(form.ilItems.Image(0).size(), QSize(16, 16));
    EXPECT_TRUE(form.ilItems.Image(5).hasAlphaChannel());
}

TEST_F(EditFavTest, AnEmptyCollection) {
    // No records and a last id of 0: the tree holds only the two fixed nodes, and Favorites is
    // current.
    Open({}, 0);
    EXPECT_EQ(Tree(), "All Files\nFavorites *\n");
    EXPECT_TRUE(wnd->tvGroups->currentItem()->isExpanded());
    // An empty list still shows one blank row below the caption row, so the count is 2, not 1,
    // while the grid stays disabled and out of focus.
    EXPECT_EQ(wnd->grdItems->RowCount(), 2);
    EXPECT_EQ(Aliases(), "");
    EXPECT_EQ(wnd->grdItems->Cell(0, 1), "");
    EXPECT_FALSE(wnd->grdItems->isEnabled());
    // Only the second slot is set: with no rows, every button that acts on a row is off.
    EXPECT_EQ(Buttons(), "-A----");
    EXPECT_NE(QApplication::focusWidget(), wnd->grdItems);
}

TEST_F(EditFavTest, TreeOfGroupsAndTheTopLevelInTheGrid) {
    Open({Record(0, 2, fitGroup, 3, "", "Tools"), Record(0, 0, fitUnit, 1, "/p/Main.pas", "Main"),
          Record(0, 1, fitGroup, 2, "", " \t "), Record(3, 1, fitGroup, 5, "", "Scripts"),
          Record(3, 0, fitGroup, 4, "", "Build"), Record(4, 0, fitFile, 6, "/p/make.txt", "make"),
          Record(5, 0, fitGroup, 7, "", "Deep"),
          // Damaged: a second record with id 7 among its own children.
          Record(7, 0, fitGroup, 7, "", "Loop")},
         7);
    // Position order; a blank alias shows the path, empty for a group; nested groups follow
    // each other (the shared sub-group list is asked again for every entry); the loop is cut.
    EXPECT_EQ(Tree(), "All Files\n"
                      "Favorites + *\n"
                      "  \n"
                      "  Tools\n"
                      "    Build\n"
                      "    Scripts\n"
                      "      Deep\n");
    // The grid lists Favorites' direct children by position: Main (0), the blank-named group (1),
    // Tools (2), with the blank alias shown as typed, whitespace and all.
    EXPECT_EQ(Aliases(), "Main, \t ,Tools");
    // With rows loaded, the first item row and the alias column become current and the grid takes
    // the focus, unlike the empty case.
    EXPECT_EQ(wnd->grdItems->Row(), 1);
    EXPECT_EQ(wnd->grdItems->Col(), 1);
    EXPECT_EQ(QApplication::focusWidget(), wnd->grdItems);
}

TEST_F(EditFavTest, AllFilesListsEveryFavoriteByKind) {
    Open({Record(0, 0, fitFile, 1, "/p/a.txt", "a"), Record(0, 1, fitGroup, 2, "", "G"),
          Record(2, 0, fitProject, 3, "/p/p.dpr", "p"), Record(2, 1, fitFolder, 4, "/p", "f"),
          Record(0, 2, fitGroup, 5, "", "Empty"), Record(2, 2, fitGroup, 6, "", "Sub")},
         6);
    // All Files lists every non-group favorite from every level, ordered by kind: the project p,
    // then the file a, then the folder f; the groups G, Empty and Sub are left out.
    SelectNode("All Files");
    EXPECT_EQ(Aliases(), "p,a,f");
    // On All Files the second slot and both move slots stay off, while the other slots follow the
    // current row.
    EXPECT_EQ(Buttons(), "P-ED--");
    // A group with no children behaves like the empty collection: no aliases, a disabled grid, one
    // slot set.
    SelectNode("Empty");
    EXPECT_EQ(Aliases(), "");
    EXPECT_FALSE(wnd->grdItems->isEnabled());
    EXPECT_EQ(Buttons(), "-A----");
    SelectNode("G");
    // G's own children by position: p, f, then the sub-group Sub.
    EXPECT_EQ(Aliases(), "p,f,Sub");
    EXPECT_TRUE(wnd->grdItems->isEnabled());
}

TEST_F(EditFavTest, ItemButtonsFollowTheRowAndTheKindClasses) {
    std::vector<std::string> records;
    // One record per type from fitProject to fitGroup, with position and id following the type, so
    // row r holds type r - 1; only the group has no path.
    for (int type = fitProject; type <= fitGroup; ++type)
        records.push_back(Record(0, type, type, type + 1, type == fitGroup ? "" : "/p/x", "r"));
    Open(records, 6);
    // Rows 1 to 6 hold types 0 to 5; the arrow keys move the current row.
    const char* const expected[] = {"PAED-N", "PAEDU-", "PAED-N", "PAEDU-", "PAED-N", "PA-DU-"};
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(wnd->grdItems->Row(), row);
        EXPECT_EQ(Buttons(), expected[row - 1]);
        QTest::keyClick(wnd->grdItems, Qt::Key_Down);
    }
    // Left from column 1 would reach the picture column, which the grid refuses.
    QTest::keyClick(wnd->grdItems, Qt::Key_Left);
    EXPECT_EQ(wnd->grdItems->Col(), 1) << "a cell of column 0 never becomes current";
}

TEST_F(EditFavTest, ClickingThePictureOrPathMakesTheRowCurrent) {
    Open({Record(0, 0, fitUnit, 1, "/p/a.pas", "a"), Record(0, 1, fitUnit, 2, "/p/b.pas", "b"),
          Record(0, 2, fitFile, 3, "/p/c.txt", "c")},
         3);
    // Model row 2 is grid row 3, since grid row 0 is the caption; the click lands on the picture
    // column.
    const QRect cell = wnd->grdItems->visualRect(wnd->grdItems->model()->index(2, 0));
    // A right click must also move the current row, while the column stays on the alias.
    QTest::mouseClick(wnd->grdItems->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(wnd->grdItems->Row(), 3);
    EXPECT_EQ(wnd->grdItems->Col(), 1);
}

TEST_F(EditFavTest, AfterAMouseDragTheButtonsAndUpActOnTheCurrentRow) {
    // A project, a package, a unit, a file, and the buttons each row enables.
    const std::vector<std::string> records = {
        Record(0, 0, fitProject, 1, "/p/a.dpr", "a"), Record(0, 1, fitPackage, 2, "/p/b.dpk", "b"),
        Record(0, 2, fitUnit, 3, "/p/c.pas", "c"), Record(0, 3, fitFile, 4, "/p/d.txt", "d")};
    // Indexed by grid row, so the empty first entry stands for the caption row.
    const char* const byRow[] = {"", "PAED-N", "PAEDU-", "PAED-N", "PAEDU-"};
    // Turns a grid cell, given as column and grid row, into the centre of its rectangle in the
    // viewport, using model row row - 1.
    const auto centre = [this](int col, int row) {
        return wnd->grdItems->visualRect(wnd->grdItems->model()->index(row - 1, col)).center();
    };
    // From the unit onto the package: by the picture (never a current cell), by the alias.
    for (const int col : {0, 1}) {
        SCOPED_TRACE(col);
        Open(records, 4);
        // The press lands on the unit and the release on the package: on the picture column the
        // current row stays 3; on the alias column the drag moves it to 2.
        QTest::mousePress(wnd->grdItems->viewport(), Qt::LeftButton, {}, centre(col, 3));
        QTest::mouseMove(wnd->grdItems->viewport(), centre(col, 2));
        QTest::mouseRelease(wnd->grdItems->viewport(), Qt::LeftButton, {}, centre(col, 2));
        EXPECT_EQ(wnd->grdItems->Row(), col == 0 ? 3 : 2);
        // The enabled slots must match the row that ended up current, not the row pressed.
        EXPECT_EQ(Buttons(), byRow[wnd->grdItems->Row()]);
        // Alt+U presses Up. On the unit row Up is off and nothing moves; on the package row it
        // swaps the package with the project, both of class 0. Either way each row keeps its
        // class, which would fail if Up had acted on the pressed unit.
        AccessKey(Qt::Key_U);
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(GetIntPart(wnd->grdItems->Cell(0, r).toStdString(), 2, '|') / 2, (r - 1) / 2)
                << "row " << r << " holds another kind class";
    }
}

TEST_F(EditFavTest, TypedAliasesAreWrittenBackOnLeavingAndOnOk) {
    const std::vector<std::string> records = {Record(0, 0, fitUnit, 1, "/p/a.pas", "a"),
                                              Record(0, 1, fitGroup, 2, "", "G"),
                                              Record(2, 0, fitFile, 3, "/p/b.txt", "b")};
    TFavoriteItems items;
    // The last id is 9, above every record's id; it must come back unchanged, since nothing is
    // added.
    Fill(items, records, 9);

    // The script runs while EditFavorites has the dialog open modally, and its result closes the
    // call.
    modal.QueueDialog([this](QDialog& dialog) {
        Take(dialog);
        // Typed on the unit a, the row that is current on opening.
        TypeAlias("New a");
        // Leaving the node writes the typed alias into the working copy; G then shows its own
        // child b.
        SelectNode("G");
        EXPECT_EQ(Aliases(), "b");
        // Clears b's alias; when G is reopened the alias must still be empty, with no fallback to
        // the old alias or the path.
        TypeAlias("");
        SelectNode("Favorites");
        EXPECT_EQ(Aliases(), "New a,G");
        SelectNode("G");
        EXPECT_EQ(Aliases(), "") << "an empty alias is taken as typed";
        TypeAlias("New b");
        // OK without leaving the group: the grid is written back all the same.
        AccessKey(Qt::Key_O);
        EXPECT_EQ(ScriptedModalInteraction::ResultOf(dialog), ui::mrOk);
        return ScriptedModalInteraction::ResultOf(dialog);
    });
    EXPECT_TRUE(EditFavorites(items));
    EXPECT_EQ(items.LastID(), 9);
    // Sorted before comparing, since a changed alias can change where a record falls among the
    // lines.
    items.Items().Sort();
    EXPECT_EQ(items.Items().Lines(),
              (std::vector<std::string>{Record(0, 0, fitUnit, 1, "/p/a.pas", "New a"),
                                        Record(0, 1, fitGroup, 2, "", "G"),
                                        Record(2, 0, fitFile, 3, "/p/b.txt", "New b")}));
}

TEST_F(EditFavTest, EveryOtherCloseDropsTheChanges) {
    const std::vector<std::string> records = {Record(0, 0, fitUnit, 1, "/p/a.pas", "a")};
    // Each entry pairs a trace name with one way of closing the dialog other than OK.
    const struct {
        const char* name;
        std::function<void(QDialog&)> close;
    } closes[] = {
        {"Cancel", [](QDialog& d) { static_cast<TEditFavoritesWnd&>(d).btnCancel->click(); }},
        {"Alt+C", [this](QDialog&) { AccessKey(Qt::Key_C); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { d.close(); }},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the favorites each round, so one close's result cannot carry into the
        // next.
        TFavoriteItems items;
        Fill(items, records, 1);
        modal.QueueDialog([&](QDialog& dialog) {
            Take(dialog);
            // An alias is typed, but the closes below skip OK, so it must not reach items.
            TypeAlias("changed");
            c.close(dialog);
            EXPECT_EQ(ScriptedModalInteraction::ResultOf(dialog), ui::mrCancel);
            return ScriptedModalInteraction::ResultOf(dialog);
        });
        EXPECT_FALSE(EditFavorites(items));
        // Byte for byte the records given, in the same order.
        EXPECT_EQ(items.Items().Lines(), records);
    }
    // The fixture's pointer to the dialog is cleared before checking that no TEditFavoritesWnd
    // remains among the top-level widgets.
    wnd = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TEditFavoritesWnd*>(widget), nullptr)
            << "the dialog is freed on every path";
}

TEST_F(EditFavTest, OkKeepsEveryByteOfRecordsItDidNotChange) {
    // Written on Windows: ANSI bytes; and a path holding a '|' that shifts the fields.
    const std::vector<std::string> records = {
        Record(0, 0, fitUnit, 1, "C:\\M\xFCller\\a.pas", "M\xFCller's \x80"),
        Record(0, 1, fitFile, 2, "/p/a|b.txt", "Alias"),
        Record(0, 2, fitFile, 3, "/p/J\xC3\xBCrgen.txt", "J\xC3\xBCrgen")};
    TFavoriteItems items;
    Fill(items, records);
    // The dialog is closed with OK at once, without any edit.
    modal.QueueDialog(ScriptedModalInteraction::ClickButton("btnOk"));
    EXPECT_TRUE(EditFavorites(items));
    // Compared without sorting, so OK must keep the records' order as well as their bytes.
    EXPECT_EQ(items.Items().Lines(), records);
}

} // namespace
