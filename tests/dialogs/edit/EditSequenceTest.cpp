// Random sequences of the Edit dialog's commands against a plain model of the favorites:
// after every command the grid, the tree, the buttons and the working copy agree with the
// model, and OK hands back exactly the model's records.
#include "EditFav.h"
#include "EditFavFixture.h"
#include "Paths.h"
#include "StringList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <map>
#include <random>

using ui::ScriptedModalInteraction;

namespace {

// One favorite record split into its fields, in the order Record takes them; RecordText joins them
// back into the line the store holds.
struct Item {
    int parent, position, type, id;
    std::string path, alias;
    std::string RecordText() const { return Record(parent, position, type, id, path, alias); }
};

// The favorites as the user sees them: aliases as typed, whether written back or not.
class Model {
public:
    // Pointers handed out by Find, Sorted, Children and Rows point into this vector, so they stay
    // valid only until an item is added or erased.
    std::vector<Item> items;
    // The highest id handed out; Add pre-increments it, so a new item gets lastId + 1.
    int lastId = 0;
    int selected = 0; // a group id, 0 for "Favorites", AllFiles for "All Files"
    static constexpr int AllFiles = -1;

    // Linear search by id; null when no item has that id.
    Item* Find(int id) {
        for (Item& item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }
    // Records in the store's order: sorted by text ignoring case.
    std::vector<Item*> Sorted() {
        std::vector<Item*> sorted;
        for (Item& item : items)
            sorted.push_back(&item);
        // Stable, so items whose texts compare equal keep the order they were added in.
        std::stable_sort(sorted.begin(), sorted.end(), [](Item* a, Item* b) {
            return CompareText(a->RecordText(), b->RecordText()) < 0;
        });
        return sorted;
    }
    // A parent's children in store order, not ordered by their position field.
    std::vector<Item*> Children(int parent) {
        std::vector<Item*> children;
        for (Item* item : Sorted())
            if (item->parent == parent)
                children.push_back(item);
        return children;
    }
    // What the grid lists for the selected node.
    std::vector<Item*> Rows() {
        // A group or Favorites node lists its direct children, groups included.
        if (selected != AllFiles)
            return Children(selected);
        std::vector<Item*> rows;
        // All Files gathers every item of any level whose type lies from fitProject to fitFolder,
        // so groups are left out; kinds come in type order, each in store order.
        for (int type = fitProject; type <= fitFolder; ++type)
            for (Item* item : Sorted())
                if (item->type == type)
                    rows.push_back(item);
        return rows;
    }
    // As the collection adds: in front of the first child of a greater type, the others
    // renumbered around it.
    int Add(int type, int parent, const std::string& path, const std::string& alias) {
        // Renumbers the parent's children 0, 1, ... in store order and shifts each child of a
        // greater type up by one; the first such child's index is the new item's place. With
        // children unit (2) and file (3) and a new package (1), the unit is greater at index 0, so
        // the result is 0 and the unit and file become 1 and 2; a new folder (4) finds none
        // greater and goes at 2.
        int result = -1;
        const std::vector<Item*> children = Children(parent);
        for (int i = 0; i < static_cast<int>(children.size()); ++i) {
            children[static_cast<std::size_t>(i)]->position = i;
            if (children[static_cast<std::size_t>(i)]->type > type) {
                if (result == -1)
                    result = i;
                children[static_cast<std::size_t>(i)]->position = i + 1;
            }
        }
        if (result == -1)
            result = static_cast<int>(children.size());
        // The children pointers are not used after this push_back, which may move the items.
        items.push_back({parent, result, type, ++lastId, path, alias});
        // The new item's grid row is this position plus one while its parent is the selected node.
        return result;
    }
    // A group with any child, of any type, cannot be deleted.
    bool HasChildren(int id) const {
        return std::any_of(items.begin(), items.end(),
                           [id](const Item& i) { return i.parent == id; });
    }
    std::string TreeText() {
        // Plain node texts, two spaces per level, matching what Check reads from the tree widget.
        std::string out = "All Files\nFavorites\n";
        AddGroups(0, 1, out);
        return out;
    }
    std::vector<std::string> Records() {
        std::vector<std::string> records;
        for (Item* item : Sorted())
            records.push_back(item->RecordText());
        return records;
    }

private:
    // Walks the groups depth first in store order, so each group's sub-groups follow it directly.
    void AddGroups(int parent, int depth, std::string& out) {
        for (Item* item : Children(parent)) {
            if (item->type != fitGroup)
                continue;
            out += std::string(2 * depth, ' ') + item->alias + "\n";
            AddGroups(item->id, depth + 1, out);
        }
    }
};

class EditSequenceTest : public EditFavTest {
protected:
    // Seeded per run, so each seed replays the same start and commands.
    std::mt19937 random;
    Model model;
    std::vector<std::string> files;   // existing files a favorite may point to
    std::vector<std::string> folders; // existing folders
    std::string groupFolder;          // the folder an added group takes its files from
    std::vector<std::pair<int, std::string>> groupFiles; // its project and unit files

    // A value from 0 to count - 1; count must be at least 1, so callers check for an empty range
    // first.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    std::string RandomAlias() {
        // Eight characters, spaces included; Pick(8) never reaches the terminating null.
        static const char letters[] = "abcXYZ q";
        // One of six capitals followed by zero to four more characters, so an alias is never empty
        // but may end in a space.
        std::string alias(1, "ABCDEF"[Pick(6)]);
        for (int n = Pick(5); n > 0; --n)
            alias += letters[Pick(8)];
        return alias;
    }

    // Creates the targets once for all seeds: five files, two folders, and the group folder whose
    // files an added group picks up.
    void MakeTargets() {
        for (const char* name : {"a.pas", "b.dpr", "c.dpk", "d.txt", "e.bpg"})
            files.push_back(MakeFile(name));
        for (const char* name : {"f1", "f2"})
            folders.push_back(MakeFolder(name));
        groupFolder = MakeFolder("g");
        for (const char* name : {"Zed.pas", "alpha.dpr", "Mid.dpk", "skip.txt"}) {
            const std::string file = MakeFile(std::string("g/") + name);
            // A folder's group names its files with the platform's separator after the folder.
            if (GetFileItemType(file) != fitFile)
                groupFiles.emplace_back(GetFileItemType(file), groupFolder + NativeSeparator() + name);
        }
        // Ordered by their "type|path" text, ignoring case, which is the order in which the model
        // gives them positions 0, 1, ... under the new group.
        std::sort(groupFiles.begin(), groupFiles.end(), [](const auto& a, const auto& b) {
            return CompareText(std::to_string(a.first) + "|" + a.second,
                               std::to_string(b.first) + "|" + b.second) < 0;
        });
    }

    // A few groups, some nested, and favorites of every kind in them.
    void MakeStart() {
        // A fresh model for each seed; groups starts with 0, so the first favorites go under
        // Favorites.
        model = Model();
        std::vector<int> groups{0};
        // Between 2 and 11 favorites.
        for (int n = 2 + Pick(10); n > 0; --n) {
            const int parent =
                groups[static_cast<std::size_t>(Pick(static_cast<int>(groups.size())))];
            // Pick(8) gives 0 to 7, and every value from fitGroup up becomes a group, so groups
            // are the likeliest kind.
            const int type = std::min(Pick(8), static_cast<int>(fitGroup));
            std::string path;
            if (type == fitFolder)
                path = folders[static_cast<std::size_t>(Pick(2))];
            else if (type != fitGroup)
                path = Pick(4) == 0 ? dir.path().toStdString() + "/missing.pas"
                                    : files[static_cast<std::size_t>(Pick(5))];
            model.Add(type, parent, path, RandomAlias());
            // New groups may parent later favorites, which gives nesting.
            if (type == fitGroup)
                groups.push_back(model.lastId);
        }
    }

    // The first node of the tree is All Files; every other node is matched on the group id stored
    // as its UserRole data, and null is returned when none matches.
    QTreeWidgetItem* NodeFor(int selected) const {
        QTreeWidgetItemIterator it(wnd->tvGroups);
        if (selected == Model::AllFiles)
            return *it;
        for (++it; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == selected)
                return *it;
        return nullptr;
    }

    // Everything the dialog shows and holds agrees with the model.
    void Check(const std::string& step) {
        SCOPED_TRACE(step);
        std::string tree;
        // Depth counts a node's ancestors, so top-level nodes have no indent and groups under
        // Favorites get two spaces per level.
        for (QTreeWidgetItemIterator it(wnd->tvGroups); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            tree += std::string(2 * depth, ' ') + (*it)->text(0).toStdString() + "\n";
        }
        EXPECT_EQ(tree, model.TreeText());
        // The selected node must follow the model, including after Open jumps into a group.
        EXPECT_EQ(wnd->tvGroups->currentItem(), NodeFor(model.selected));

        const std::vector<Item*> rows = model.Rows();
        std::vector<std::string> copy = wnd->EditItems().Items().Lines();
        // With no rows the grid keeps the caption row and one blank row and is disabled.
        if (rows.empty()) {
            EXPECT_FALSE(wnd->grdItems->isEnabled());
            EXPECT_EQ(wnd->grdItems->RowCount(), 2);
        } else {
            EXPECT_TRUE(wnd->grdItems->isEnabled());
            // ASSERT, since the loop below reads one row per model row.
            ASSERT_EQ(wnd->grdItems->RowCount(), static_cast<int>(rows.size()) + 1);
        }
        std::map<int, bool> shown;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int row = static_cast<int>(r) + 1;
            // Column 0 holds the record's full text, which must exist unchanged in the working
            // copy.
            const std::string record = wnd->grdItems->Cell(0, row).toStdString();
            EXPECT_NE(std::find(copy.begin(), copy.end(), record), copy.end())
                << "row " << row << " holds a record the copy does not: " << record;
            // Field 3 of a record is its id.
            EXPECT_EQ(GetIntPart(record, 3, '|'), rows[r]->id) << "row " << row;
            // Column 1 shows the alias as last typed, whether written back or not.
            EXPECT_EQ(wnd->grdItems->Cell(1, row).toStdString(), rows[r]->alias) << "row " << row;
            // Marks ids whose alias the grid may still hold unwritten.
            shown[rows[r]->id] = true;
        }
        // The copy: the model's records, but for aliases typed in the grid and not yet
        // written back.
        ASSERT_EQ(copy.size(), model.items.size());
        // Every record in the copy must map to a model item. For a shown item only the alias may
        // differ, since it can sit typed in the grid and not yet written back; an item not shown
        // must match its model record exactly.
        for (const std::string& record : copy) {
            Item* item = model.Find(GetIntPart(record, 3, '|'));
            ASSERT_NE(item, nullptr) << record;
            Item expected = *item;
            if (shown[item->id])
                expected.alias = RecordAlias(record);
            EXPECT_EQ(record, expected.RecordText());
        }
        // The buttons for the current row.
        const int row = wnd->grdItems->Row();
        // The model's type at a grid row, or -1 for the caption row and past the last row, so the
        // first and last rows get a neighbour of -1.
        const auto typeAt = [&](int r) {
            return r >= 1 && r <= static_cast<int>(rows.size())
                       ? rows[static_cast<std::size_t>(r - 1)]->type
                       : -1;
        };
        // Each slot holds its letter or '-': P and D need rows, A a group node, E a non-group row,
        // and U and N a same-class neighbour above or below inside a group.
        const bool any = !rows.empty();
        const bool group = model.selected != Model::AllFiles;
        std::string expected;
        expected += any ? 'P' : '-';
        expected += group ? 'A' : '-';
        expected += any && typeAt(row) != fitGroup ? 'E' : '-';
        expected += any ? 'D' : '-';
        expected += any && group && SameKindClass(typeAt(row - 1), typeAt(row)) ? 'U' : '-';
        expected += any && group && SameKindClass(typeAt(row + 1), typeAt(row)) ? 'N' : '-';
        EXPECT_EQ(Buttons(), expected) << "row " << row;
    }

    // One random command, done on the dialog and on the model.
    std::string Step() {
        // A random current row is set before every command; its item is what typing, delete, open
        // and edit act on.
        std::vector<Item*> rows = model.Rows();
        const int count = static_cast<int>(rows.size());
        const int row = count > 0 ? 1 + Pick(count) : 1;
        if (count > 0)
            wnd->grdItems->SetRow(row);
        Item* item = count > 0 ? rows[static_cast<std::size_t>(row - 1)] : nullptr;
        // Ten equally likely values: typing 2, selecting a node 1, moving 2, delete 1, open 1,
        // adding 2, and edit 1 as the default.
        switch (Pick(10)) {
        case 0:
        case 1: {
            if (!item)
                return "nothing to type on";
            const std::string alias = RandomAlias();
            // One time in five the editor is opened with F2 and then escaped, so the model keeps
            // its alias.
            if (Pick(5) == 0) {
                QTest::keyClick(wnd->grdItems, Qt::Key_F2);
                QTest::keyClicks(Editor(), QString::fromStdString(alias));
                QTest::keyClick(Editor(), Qt::Key_Escape);
                return "typed and escaped on row " + std::to_string(row);
            }
            // The model takes the alias at once, as the grid shows it before it is written back.
            TypeAlias(QString::fromStdString(alias));
            item->alias = alias;
            return "typed " + alias + " on row " + std::to_string(row);
        }
        case 2: {
            QTreeWidgetItemIterator it(wnd->tvGroups);
            std::vector<QTreeWidgetItem*> nodes;
            for (; *it; ++it)
                nodes.push_back(*it);
            // Index 0 is All Files; every other node's group id is read from its UserRole data.
            const int index = Pick(static_cast<int>(nodes.size()));
            wnd->tvGroups->setCurrentItem(nodes[static_cast<std::size_t>(index)]);
            model.selected =
                index == 0 ? Model::AllFiles
                           : nodes[static_cast<std::size_t>(index)]->data(0, Qt::UserRole).toInt();
            return "selected node " + std::to_string(index);
        }
        case 3:
        case 8: {
            // A row that can move, if there is one.
            const int d = Pick(2) == 0 ? -1 : 1;
            std::vector<int> movable;
            // A row is movable when its neighbour in direction d exists and has the same kind
            // class.
            for (int r = 1; r <= count; ++r)
                if (r + d >= 1 && r + d <= count &&
                    SameKindClass(rows[static_cast<std::size_t>(r - 1)]->type,
                                  rows[static_cast<std::size_t>(r - 1 + d)]->type))
                    movable.push_back(r);
            // No move on All Files, since Up and Down need a group node.
            if (movable.empty() || model.selected == Model::AllFiles)
                return "nothing to move";
            const int r = movable[static_cast<std::size_t>(Pick(static_cast<int>(movable.size())))];
            wnd->grdItems->SetRow(r);
            QPushButton* button = d < 0 ? wnd->btnUp : wnd->btnDown;
            EXPECT_TRUE(button->isEnabled());
            item = rows[static_cast<std::size_t>(r - 1)];
            Item* other = rows[static_cast<std::size_t>(r - 1 + d)];
            // Shared positions are first numbered again in the order shown.
            std::vector<int> positions;
            for (Item* shown : rows)
                positions.push_back(shown->position);
            std::sort(positions.begin(), positions.end());
            if (std::adjacent_find(positions.begin(), positions.end()) != positions.end())
                for (int i = 0; i < count; ++i)
                    rows[static_cast<std::size_t>(i)]->position = i;
            // Inside one group both items share the parent, so only the positions truly trade.
            std::swap(item->parent, other->parent);
            std::swap(item->position, other->position);
            button->click();
            // The current row follows the moved item.
            EXPECT_EQ(wnd->grdItems->Row(), r + d);
            return std::string(d < 0 ? "up" : "down") + " on row " + std::to_string(r);
        }
        case 4: {
            if (!wnd->btnDelete->isEnabled())
                return "delete disabled";
            // Counted before the click, so a refused delete must add exactly one error text.
            const qsizetype errors = modal.ErrorTexts().size();
            wnd->btnDelete->click();
            // item is set here, since Delete is only on when there are rows; a group with any
            // child is refused.
            if (model.HasChildren(item->id)) {
                EXPECT_EQ(modal.ErrorTexts().size(), errors + 1);
                return "delete refused on row " + std::to_string(row);
            }
            const int id = item->id;
            model.items.erase(std::find_if(model.items.begin(), model.items.end(),
                                           [id](const Item& i) { return i.id == id; }));
            if (count > 1) {
                // The current row keeps its number, clipped to the new last row: deleting row 3 of
                // 3 leaves row 2 current. With a single row the list empties and the row is not
                // checked.
                EXPECT_EQ(wnd->grdItems->Row(), std::min(row, count - 1));
            }
            return "deleted row " + std::to_string(row);
        }
        case 5: {
            if (!wnd->btnOpen->isEnabled())
                return "open disabled";
            wnd->btnOpen->click();
            // Opening a group row makes that group the selected node; other kinds leave the model
            // as it is.
            if (item->type == fitGroup)
                model.selected = item->id;
            return "opened row " + std::to_string(row);
        }
        case 6:
        case 7: {
            if (!wnd->btnAdd->isEnabled())
                return "add disabled";
            // One add in three is a group, filled from groupFolder.
            const bool group = Pick(3) == 0;
            const std::string alias = RandomAlias();
            int position = 0;
            if (group) {
                // The answer is queued for the dialog the click will show, and the model is
                // updated first so the expected position is known.
                modal.QueueDialog(AddScript(true, groupFolder, alias));
                position = model.Add(fitGroup, model.selected, "", alias);
                const int groupId = model.lastId;
                // The group's files take positions 0, 1, ... in groupFiles order, each aliased by
                // its file name, with ids following the group's.
                for (std::size_t i = 0; i < groupFiles.size(); ++i)
                    model.items.push_back({groupId, static_cast<int>(i), groupFiles[i].first,
                                           ++model.lastId, groupFiles[i].second,
                                           ExtractFileName(groupFiles[i].second)});
            } else {
                const std::string& file = files[static_cast<std::size_t>(Pick(5))];
                modal.QueueDialog(AddScript(false, file, alias));
                // The type comes from the chosen file and decides where Add places it among its
                // siblings.
                position = model.Add(GetFileItemType(file), model.selected, file, alias);
            }
            wnd->btnAdd->click();
            // The new item becomes current: its position plus one for the caption row.
            EXPECT_EQ(wnd->grdItems->Row(), position + 1);
            return std::string("added ") + (group ? "a group " : "") + alias;
        }
        default: {
            if (!wnd->btnEdit->isEnabled())
                return "edit disabled";
            // A folder is repointed through the folder chooser and anything else through the
            // open-file dialog; the alias stays.
            if (item->type == fitFolder) {
                item->path = folders[static_cast<std::size_t>(Pick(2))];
                modal.QueueFolder(QString::fromStdString(item->path));
            } else {
                item->path = files[static_cast<std::size_t>(Pick(5))];
                modal.QueueOpenFile({QString::fromStdString(item->path)});
            }
            wnd->btnEdit->click();
            return "edited row " + std::to_string(row);
        }
        }
    }
};

TEST_F(EditSequenceTest, RandomCommandsAgreeWithAPlainModel) {
    MakeTargets();
    // Seeds 1 to 300 in turn, each a reproducible run.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        random.seed(seed);
        MakeStart();
        TFavoriteItems items;
        // The dialog starts on the model's records, in store order, with the model's last id.
        Fill(items, model.Records(), model.lastId);
        // Drawn before the dialog, so it is fixed by the seed too: OK four times in five, Cancel
        // otherwise.
        const bool ok = Pick(5) != 0;
        std::vector<std::string> steps;
        modal.QueueDialog([&](QDialog& dialog) {
            Take(dialog);
            Check("opened");
            // At most 20 commands, stopping at the first failure so the trail ends at the step
            // that broke.
            for (int n = 0; n < 20 && !HasFailure(); ++n) {
                steps.push_back(Step());
                Check(steps.back());
            }
            return ScriptedModalInteraction::ClickButton(ok ? "btnOk" : "btnCancel")(dialog);
        });
        const std::vector<std::string> before = items.Items().Lines();
        EXPECT_EQ(EditFavorites(items), ok);
        // Every queued answer from the add, edit and folder dialogs must have been taken.
        EXPECT_TRUE(modal.AllAnswersUsed());
        if (ok) {
            // Sorted like the model's records before comparing; the last id, raised by every add,
            // must come back as well.
            items.Items().Sort();
            EXPECT_EQ(items.Items().Lines(), model.Records());
            EXPECT_EQ(items.LastID(), model.lastId);
        } else {
            // Cancel returns the records exactly as they went in.
            EXPECT_EQ(items.Items().Lines(), before);
        }
        // On failure this seed's steps are printed and the remaining seeds are skipped.
        if (HasFailure()) {
            std::string trail;
            for (const std::string& s : steps)
                trail += "  " + s + "\n";
            ADD_FAILURE() << "steps:\n" << trail;
            break;
        }
    }
}

} // namespace
