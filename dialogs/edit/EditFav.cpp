/*
 * Runs the Edit Favorites dialog on a working copy of the favorites. EditFavorites copies the
 * caller's items into the form and shows it modally; only after OK does it write the grid's typed
 * aliases into the copy and copy the copy back. The tree mirrors the copy's groups, each node
 * carrying its group's Id, and choosing a node fills the grid with that group's items: column 0
 * holds each whole record, column 1 its editable alias. Typed aliases stay only in the grid until
 * FlushGrid writes them back, which happens before a node change, before an addition and after OK.
 * FGroupNode caches the tree node whose caption follows the alias being typed, so it is cleared
 * whenever tree nodes are deleted.
 */
#include "EditFav.h"

#include "About.h"
#include "FolderChooser.h"

#include "EditFavoritesWnd.h"
#include "FavConsts.h"
#include "FavUtils.h"
#include "FormFont.h"
#include "Forms.h"
#include "ItemImages.h"
#include "Paths.h"
#include "TextBytes.h"
#include "TreeNodes.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

// Separates a record's fields: FlushGrid takes the text after the last one as the alias, and
// MakePositionsDistinct rewrites the field between the first and second ones.
constexpr char Sep = '|';
// Column 0 holds the whole record and cannot be selected (grdItemsSelectCell), so the grid's
// editor only ever edits this column.
constexpr int AliasColumn = 1;
// The blue of the current row's path.
const QColor CurrentRowText(0, 0, 255);

QString Text(std::string_view bytes) {
    return ui::QStringFromBytes(bytes);
}

// Where an item row's cell draws its text (beside the marker and the picture in the item
// column), and how a text too long for it is cut: a path in its middle, an alias at its end.
QRect TextRect(int col, const QRect& cell) {
    // In the item column the text starts 32 pixels in, after the marker drawn at left - 3 and the
    // 16 x 16 picture drawn at left + 12. For the 164-pixel item column this leaves 130 pixels of
    // text; for the 94-pixel alias column it leaves 89.
    return col == AliasColumn ? cell.adjusted(3, 0, -2, 0) : cell.adjusted(32, 0, -2, 0);
}

ui::TEllipsis TextEllipsis(int col) {
    return col == AliasColumn ? ui::TEllipsis::End : ui::TEllipsis::Path;
}

// Every button of the form is 75 x 23.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top) {
    return ui::MakeControl<QPushButton>(parent, name, {left, top, 75, 23},
                                        QString::fromLatin1(caption));
}

} // namespace

// An empty THostFiles means there is neither a project nor a current file for Add... to offer.
TEditFavoritesWnd::TEditFavoritesWnd(QWidget* parent) : TEditFavoritesWnd(THostFiles{}, parent) {}

TEditFavoritesWnd::TEditFavoritesWnd(const THostFiles& host, QWidget* parent)
    : ui::TForm(parent), ilItems(16, 16), FHostFiles(host) {
    setObjectName(QStringLiteral("EditFavoritesWnd"));
    setWindowTitle(QStringLiteral("Edit Favorites"));
    setFont(ui::FormFont());
    setFixedSize(547, 286);
    SetHelp(QString::fromLatin1(FormHelpFile), FormHelpContext);

    // Made in tab order.
    using ui::MakeControl;
    gbGroups =
        MakeControl<QGroupBox>(this, "gbGroups", {8, 8, 145, 236}, QStringLiteral("&Groups"));
    tvGroups = MakeControl<QTreeWidget>(gbGroups, "tvGroups", {8, 16, 129, 212});
    tvGroups->setHeaderHidden(true);
    tvGroups->setColumnCount(1);
    tvGroups->setIndentation(19);
    tvGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::NameAfterCaption(*tvGroups, gbGroups->title());
    // The stored design's one node.
    ui::AddChildNode(*tvGroups, nullptr, QStringLiteral("All Files"), 0);

    gbItems = MakeControl<QGroupBox>(this, "gbItems", {160, 8, 379, 236}, QStringLiteral("&Items"));
    // Two columns and two rows: row 0 is the header, and at least one item row always exists, left
    // blank with the grid disabled when a group has no items.
    grdItems = new ui::TStringGrid(gbItems, 2, 2);
    grdItems->setObjectName(QStringLiteral("grdItems"));
    grdItems->setGeometry(8, 16, 281, 212);
    grdItems->SetColWidth(0, 164);
    grdItems->SetColWidth(1, 94);
    grdItems->SetDefaultRowHeight(18);
    grdItems->SetEditing(true);
    // These characters are refused as they are typed; grdItemsSetEditText also strips whatever the
    // records cannot hold.
    grdItems->SetRefusedEditChars(QString::fromLatin1(RefusedAliasChars));
    // Every cell, the header included, is drawn by grdItemsDrawCell.
    grdItems->SetDefaultDrawing(false);
    // Enabled doubles as "the grid shows items": FlushGrid, RowItemType and AdjustItemsButtons
    // read it that way. FillGrid enables the grid once it finds items.
    grdItems->setEnabled(false);
    ui::NameAfterCaption(*grdItems, gbItems->title());

    btnOpen = MakeButton(gbItems, "btnOpen", "O&pen", 296, 16);
    btnAdd = MakeButton(gbItems, "btnAdd", "&Add...", 296, 55);
    btnEdit = MakeButton(gbItems, "btnEdit", "&Edit...", 296, 86);
    btnDelete = MakeButton(gbItems, "btnDelete", "&Delete", 296, 117);
    btnUp = MakeButton(gbItems, "btnUp", "&Up", 296, 174);
    // btnUpDownClick reads the tag as the row step, so both buttons share one handler.
    btnUp->setProperty("tag", -1);
    btnDown = MakeButton(gbItems, "btnDown", "Dow&n", 296, 205);
    btnDown->setProperty("tag", 1);

    btnOk = MakeButton(this, "btnOk", "&OK", 215, 253);
    btnOk->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", "&Cancel", 298, 253);
    btnHelp = MakeButton(this, "btnHelp", "&Help", 381, 253);
    btnAbout = MakeButton(this, "btnAbout", "A&bout", 464, 253);

    QWidget* const order[] = {tvGroups, grdItems, btnOpen, btnAdd,    btnEdit, btnDelete,
                              btnUp,    btnDown,  btnOk,   btnCancel, btnHelp, btnAbout};
    // Chains each control to the next one: 12 controls give 11 setTabOrder calls.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    AddItemImages(ilItems);
    dlgOpenFile.title = QStringLiteral("Open");
    dlgOpenFile.filter = Text(sOpenDialogFilter);
    dlgOpenFile.filterIndex = 1;
    dlgOpenFile.options.hideReadOnly = true;
    dlgOpenFile.options.enableSizing = true;

    // The tree also reports selection changes while it is being cleared or torn down; hence the
    // FRebuilding guard and the disconnect in the destructor.
    connect(tvGroups, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { tvGroupsChange(current); });
    grdItems->OnDrawCell = [this](ui::TCanvas& canvas, int col, int row, const QRect& rect,
                                  ui::TGridDrawState state) {
        grdItemsDrawCell(canvas, col, row, rect, state);
    };
    grdItems->OnSelectCell = [this](int col, int row, bool& canSelect) {
        grdItemsSelectCell(col, row, canSelect);
    };
    grdItems->OnCurrentChanged = [this](int col, int row, int previousRow) {
        grdItemsCurrentChanged(col, row, previousRow);
    };
    grdItems->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                   int y) { grdItemsMouseDown(button, shift, x, y); };
    grdItems->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
        grdItemsKeyDown(key, shift);
    };
    grdItems->OnSetEditText = [this](int col, int row, const QString& text) {
        grdItemsSetEditText(col, row, text);
    };
    grdItems->OnDblClick = [this] { grdItemsDblClick(grdItems); };
    grdItems->OnAccessibleText = [this](int col, int row, Qt::ItemDataRole role) {
        return grdItemsAccessibleText(col, row, role);
    };
    grdItems->OnCellHint = [this](int col, int row) { return grdItemsCellHint(col, row); };
    // Each button passes itself as the sender; btnUpDownClick needs it to read the button's tag.
    const std::pair<QPushButton*, void (TEditFavoritesWnd::*)(QObject*)> commands[] = {
        {btnOpen, &TEditFavoritesWnd::btnOpenClick},
        {btnAdd, &TEditFavoritesWnd::btnAddClick},
        {btnEdit, &TEditFavoritesWnd::btnEditClick},
        {btnDelete, &TEditFavoritesWnd::btnDeleteClick},
        {btnUp, &TEditFavoritesWnd::btnUpDownClick},
        {btnDown, &TEditFavoritesWnd::btnUpDownClick},
        {btnHelp, &TEditFavoritesWnd::btnHelpClick},
        {btnAbout, &TEditFavoritesWnd::btnAboutClick}};
    for (const auto& [button, handler] : commands)
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { (this->*handler)(button); });
    // OK and Cancel only close the form; EditFavorites flushes and copies the result once
    // ShowModal has returned.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });

    // Runs last, because it writes to the grid the constructor has just made.
    FormCreate();
}

TEditFavoritesWnd::~TEditFavoritesWnd() {
    // The tree reports its teardown as selection changes; nothing may answer them now.
    disconnect(tvGroups, nullptr, this, nullptr);
    // The callbacks are cleared so that nothing the grid does while it is torn down calls into
    // this half-destroyed form.
    grdItems->OnDrawCell = nullptr;
    grdItems->OnSelectCell = nullptr;
    grdItems->OnCurrentChanged = nullptr;
    grdItems->OnMouseDown = nullptr;
    grdItems->OnKeyDown = nullptr;
    grdItems->OnSetEditText = nullptr;
    grdItems->OnDblClick = nullptr;
    grdItems->OnAccessibleText = nullptr;
    grdItems->OnCellHint = nullptr;
    FormDestroy();
}

void TEditFavoritesWnd::FormCreate() {
    // A fresh, empty working copy; EditFavorites assigns the caller's items into it before
    // showing.
    FEditItems = std::make_unique<TFavoriteItems>();
    grdItems->SetCell(0, 0, Text(sGridItems));
    grdItems->SetCell(1, 0, Text(sGridAlias));
    // Starts in the only column that can be selected.
    grdItems->SetCol(AliasColumn);
}

void TEditFavoritesWnd::FormShow() {
    FillTreeView();
    // A disabled grid (the group has no items) cannot take the focus.
    if (grdItems->CanFocus())
        grdItems->setFocus();
}

void TEditFavoritesWnd::FormDestroy() {
    // Cleared before the copy goes, so that no cached node outlives the form's data.
    FGroupNode = nullptr;
    FEditItems.reset();
}

std::string TEditFavoritesWnd::RowRecord(int row) const {
    return ui::BytesFromQString(grdItems->Cell(0, row));
}

void TEditFavoritesWnd::FillTreeView() {
    AddTreeNode(nullptr, std::string(RootRecord));
    // "All Files", made in the constructor, is node 0, so the top group built from RootRecord is
    // node 1; it starts expanded and current.
    QTreeWidgetItem* favorites = ui::NodeAtAbsoluteIndex(*tvGroups, 1);
    favorites->setExpanded(true);
    tvGroups->setCurrentItem(favorites);
    FillGrid(tvGroups->currentItem());
}

void TEditFavoritesWnd::AddTreeNode(QTreeWidgetItem* parent, const std::string& record) {
    // A node's caption is the group's caption text, and its data is the group's Id;
    // FindNodeByData, GetSubItems and FillGrid match on that Id.
    const auto add = [&](QTreeWidgetItem* under, const TRecordView& group) {
        return ui::AddChildNode(*tvGroups, under, ui::ReadableText(Text(ItemCaption(group.Text()))),
                                group.Id());
    };
    const TRecordView top(record);
    // The node of each group being walked, innermost last; null for a group shown already (a
    // damaged collection can hold a group inside itself), which is left out with its members.
    std::vector<QTreeWidgetItem*> nodes{add(parent, top)};
    // Each group item pushes one entry, node or null, and the second callback pops one. A null
    // entry makes every group beneath it null as well, so a skipped group's whole subtree stays
    // out of the tree.
    FEditItems->WalkTree(
        top.Id(),
        [&](const TRecordView& item, bool repeated) {
            if (item.IsGroup())
                nodes.push_back(repeated || !nodes.back() ? nullptr : add(nodes.back(), item));
        },
        [&](const TRecordView&) { nodes.pop_back(); });
}

void TEditFavoritesWnd::tvGroupsChange(QTreeWidgetItem* node) {
    // RebuildTree sets FRebuilding while it clears and reselects nodes; a null node means the tree
    // has just been emptied.
    if (FRebuilding || node == nullptr)
        return;
    EndEdit();
    // The grid is about to be overwritten; without this flush, aliases typed for the old group
    // would be lost.
    FlushGrid();
    FillGrid(node);
}

void TEditFavoritesWnd::FillGrid(QTreeWidgetItem* node) {
    if (node == nullptr)
        return;
    // Node 0 ("All Files") takes GetOnlyItems; every other node takes the sub-items of the group
    // whose Id is the node's data.
    const TStringList& items = ui::AbsoluteIndex(node) == 0
                                   ? FEditItems->GetOnlyItems()
                                   : FEditItems->GetSubItems(ui::NodeData(*node));
    if (items.Empty()) {
        // An empty group keeps one blank item row and disables the grid, which FlushGrid and the
        // buttons then read as "no items".
        grdItems->SetRowCount(2);
        grdItems->SetCell(0, 1, QString());
        grdItems->SetCell(1, 1, QString());
        grdItems->setEnabled(false);
    } else {
        grdItems->setEnabled(true);
        // One extra row for the header: 3 items give rows 0 to 3, with the items in rows 1 to 3.
        grdItems->SetRowCount(items.Count() + 1);
        for (int i = 0; i < items.Count(); ++i) {
            const std::string& record = items[i];
            grdItems->SetCell(0, i + 1, Text(record));
            grdItems->SetCell(1, i + 1, Text(RecordAlias(record)));
        }
        // The first item becomes current, in the alias column.
        grdItems->SetRow(1);
        grdItems->SetCol(AliasColumn);
    }
    AdjustItemsButtons(grdItems->Row());
}

void TEditFavoritesWnd::FlushGrid() {
    // A disabled grid shows no items, so there is nothing to write back.
    if (!grdItems->Enabled())
        return;
    // Writing back an alias the row still shows would change nothing; the index is made only
    // once a typed one is found, so an untouched grid costs one comparison per row.
    std::optional<TItemIndex> index;
    TStringList& records = FEditItems->Items();
    for (int row = 1; row < grdItems->RowCount(); ++row) {
        // Compared as shown: equal texts come from equal bytes, so only a typed alias differs.
        const QString shown = grdItems->Cell(0, row);
        const QString typed = grdItems->Cell(AliasColumn, row);
        // With no separator, lastIndexOf gives -1 and the slice is the whole text. For
        // "a|001|Unit1" shown with "Unit1" typed, the slice equals the typed text and the row is
        // skipped.
        if (QStringView(shown).sliced(shown.lastIndexOf(QLatin1Char(Sep)) + 1) == typed)
            continue;
        const std::string record = ui::BytesFromQString(shown);
        std::string alias = ui::BytesFromQString(typed);
        if (!index)
            index.emplace(records);
        // As ChangeAlias: the first equal record takes the row's fields and the typed alias.
        const int at = index->First(record);
        // Keeps everything up to and including the last separator and appends the alias:
        // "a|001|Old" typed as "New" gives "a|001|New". With no separator, the alias alone.
        const std::size_t bar = record.rfind(Sep);
        std::string changed =
            (bar == std::string::npos ? std::string() : record.substr(0, bar + 1)) + alias;
        // The index is updated too, so a later row holding the same record finds the next equal
        // one rather than this replaced entry.
        if (at >= 0)
            index->Replace(at, changed);
        records.Put(at, std::move(changed));
    }
}

int TEditFavoritesWnd::RowItemType(int row) const {
    // -1 for an empty grid, for the header and for rows past the end, so Up and Down see -1 as the
    // neighbour beyond either end.
    if (!grdItems->Enabled() || row < 1 || row >= grdItems->RowCount())
        return -1;
    return TRecordView(RowRecord(row)).Type();
}

void TEditFavoritesWnd::AdjustItemsButtons(int row) {
    const bool hasItems = grdItems->Enabled();
    const int node = ui::AbsoluteIndex(tvGroups->currentItem());
    btnOpen->setEnabled(hasItems);
    // Add is offered only under a real group, never under "All Files" (node 0).
    btnAdd->setEnabled(node > 0);
    btnDelete->setEnabled(hasItems);
    // A group has no path for Edit... to choose.
    btnEdit->setEnabled(hasItems && RowItemType(row) != fitGroup);
    const int type = RowItemType(row);
    // For row 1 the row above is the header, whose type is -1, so Up stays disabled there, as Down
    // does on the last row.
    btnUp->setEnabled(hasItems && node > 0 && SameKindClass(RowItemType(row - 1), type));
    btnDown->setEnabled(hasItems && node > 0 && SameKindClass(RowItemType(row + 1), type));
}

void TEditFavoritesWnd::grdItemsSelectCell(int col, int, bool& canSelect) {
    // Refusing column 0 keeps the current column at AliasColumn.
    canSelect = col == AliasColumn;
}

void TEditFavoritesWnd::grdItemsCurrentChanged(int, int row, int previousRow) {
    // Only a row that did become current moves the marker, the blue path and the buttons: a
    // refused cell (column 0, say, under a dragging mouse) leaves them with the row that is.
    grdItems->InvalidateCell(0, previousRow);
    grdItems->InvalidateCell(0, row);
    AdjustItemsButtons(row);
}

void TEditFavoritesWnd::grdItemsMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    int col = 0;
    int row = 0;
    // Column 0 cannot be selected, so a click on it moves only the current row; the alias column
    // stays current.
    if (grdItems->MouseToCell(x, y, col, row) && col == 0 && row > 0)
        grdItems->SetRow(row);
}

void TEditFavoritesWnd::grdItemsKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The Delete key is the Delete command, with its checks and its message.
    if (key != Qt::Key_Delete || (shift & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    // Setting the key to 0 consumes it, so the grid does not act on it as well.
    key = 0;
    if (btnDelete->isEnabled())
        btnDeleteClick(btnDelete);
}

void TEditFavoritesWnd::grdItemsDrawCell(ui::TCanvas& canvas, int col, int row, const QRect& rect,
                                         ui::TGridDrawState state) {
    using ui::TSysColor;
    // The header row is drawn raised in button colours, with its text never cut.
    if (row == 0) {
        canvas.SetBrushColor(canvas.Color(TSysColor::BtnFace));
        const QRect inner = canvas.DrawRaisedInnerEdge(rect).adjusted(2, 0, -2, 0);
        canvas.SetFontColor(canvas.Color(TSysColor::BtnText));
        canvas.DrawText(inner, grdItems->Cell(col, row), ui::TEllipsis::None);
        return;
    }
    // The alias cell is highlighted only while it has the focus.
    if (col == AliasColumn) {
        canvas.SetBrushColor(
            canvas.Color(state.focused ? TSysColor::Highlight : TSysColor::Window));
        canvas.SetFontColor(
            canvas.Color(state.focused ? TSysColor::HighlightText : TSysColor::WindowText));
        canvas.FillRect(rect);
        canvas.DrawText(TextRect(col, rect), CellText(col, row), TextEllipsis(col));
        return;
    }

    const TItemShown shown = ItemShown(RowRecord(row));
    canvas.SetBrushColor(canvas.Color(TSysColor::Window));
    canvas.FillRect(rect);
    // A blank record (the empty group's row) shows only the window background.
    if (shown.blank)
        return;
    const bool exists = ItemExists(shown);
    const int y = rect.top() + 1;
    const bool current = row == grdItems->Row();
    if (current)
        ilItems.Draw(canvas, rect.left() - 3, y, iiMarker);
    // A missing target's picture is drawn disabled, gets the missing overlay, and its path is
    // gray; the current row's path is blue even when the target is missing.
    ilItems.Draw(canvas, rect.left() + 12, y, shown.image, exists);
    if (!exists)
        ilItems.DrawOverlay(canvas, rect.left() + 12, y, iiMissing, 0);
    canvas.SetFontColor(current  ? CurrentRowText
                        : exists ? canvas.Color(TSysColor::WindowText)
                                 : canvas.Color(TSysColor::GrayText));
    canvas.SetBrushColor(canvas.Color(TSysColor::Window));
    canvas.DrawText(TextRect(col, rect), ui::ReadableText(Text(shown.path)), TextEllipsis(col));
    // Leaves the canvas font black for the next cell.
    canvas.SetFontColor(Qt::black);
}

QString TEditFavoritesWnd::grdItemsAccessibleText(int col, int row, Qt::ItemDataRole role) const {
    const bool description = role == Qt::AccessibleDescriptionRole;
    // An alias cell has no description, only its readable alias.
    if (col == AliasColumn)
        return description ? QString() : ui::ReadableText(grdItems->Cell(col, row));
    const TItemShown shown = ItemShown(RowRecord(row));
    return description ? ItemAccessibleDescription(shown) : ItemAccessibleText(shown);
}

QString TEditFavoritesWnd::CellText(int col, int row) const {
    return ui::ReadableText(col == AliasColumn ? grdItems->Cell(col, row)
                                               : Text(ItemShown(RowRecord(row)).path));
}

QString TEditFavoritesWnd::grdItemsCellHint(int col, int row) const {
    // Only a text the cell cuts short: the whole of it.
    const QString text = CellText(col, row);
    // The text is measured in the same rectangle the cell draws it in, so a hint appears exactly
    // when ShownText would cut the text.
    const QRect rect =
        TextRect(col, QRect(0, 0, grdItems->ColWidth(col), grdItems->DefaultRowHeight()));
    const QFontMetrics metrics(grdItems->font(), grdItems->viewport());
    return ui::ShownText(metrics, text, rect.width(), TextEllipsis(col)) == text ? QString() : text;
}

void TEditFavoritesWnd::EndEdit() {
    // Closing the editor keeps its text in the cell, where FlushGrid and the commands read it.
    grdItems->SetEditorMode(false);
}

void TEditFavoritesWnd::grdItemsSetEditText(int col, int row, const QString& text) {
    // A character the records cannot hold is taken out as it is typed, and then refused:
    // the box takes the focus, and the editor gives the cell what it holds by then.
    if (const QString refusal = ui::UnstorableTextMessage(text); !refusal.isEmpty()) {
        grdItems->SetCell(col, row, ui::StorableText(text));
        // Runs again on the cleaned text, so a group's tree caption follows what the cell now
        // holds before the box appears.
        grdItemsSetEditText(col, row, grdItems->Cell(col, row));
        ui::ShowErrorBox(refusal, 0, this);
        return;
    }
    const std::string record = RowRecord(row);
    // Only a group's alias is mirrored live into the tree, as its node's caption.
    if (TRecordView(record).Type() != fitGroup)
        return;
    const int id = TRecordView(record).Id();
    // The cached node is reused while the row's group Id matches, sparing a tree search on each
    // keystroke; a different row's group replaces it.
    if (FGroupNode == nullptr || ui::NodeData(*FGroupNode) != id) {
        QTreeWidgetItem* found = ui::FindNodeByData(*tvGroups, id);
        if (found == nullptr)
            return;
        FGroupNode = found;
    }
    FGroupNode->setText(0, ui::ReadableText(text));
}

void TEditFavoritesWnd::btnOpenClick(QObject*) {
    EndEdit();
    const int row = grdItems->Row();
    // Only group rows open; an empty grid gives -1 here.
    if (RowItemType(row) != fitGroup)
        return;
    QTreeWidgetItem* node = ui::FindNodeByData(*tvGroups, TRecordView(RowRecord(row)).Id());
    if (node == nullptr)
        return;
    node->setExpanded(true);
    // Making the node current fires tvGroupsChange, which flushes the grid and fills it with the
    // group's items.
    tvGroups->setCurrentItem(node);
    // The opened group may be empty, leaving the grid disabled, so the focus goes to Add instead.
    if (!grdItems->CanFocus())
        btnAdd->setFocus();
}

void TEditFavoritesWnd::grdItemsDblClick(QObject* sender) {
    // A double-click opens only what the Open button would.
    if (btnOpen->isEnabled())
        btnOpenClick(sender);
}

void TEditFavoritesWnd::btnAddClick(QObject*) {
    EndEdit();
    // The Add dialog is offered the host's project and file; closing it without OK returns nothing
    // and adds nothing.
    if (const std::optional<TAddRequest> request = AddToFavorites(FHostFiles))
        AddRequest(*request);
}

void TEditFavoritesWnd::AddRequest(const TAddRequest& request) {
    // The aliases typed here survive the refill below.
    FlushGrid();
    QTreeWidgetItem* node = tvGroups->currentItem();
    // The current node's data is the Id of the group that receives the addition.
    int parent = ui::NodeData(*node);
    const int position = FEditItems->AddItems(parent, request);
    FillGrid(node);
    // AddItems gives the new item's 0-based place among the refilled rows; the header row makes it
    // row position + 1.
    grdItems->SetRow(position + 1);
    // A new group is its parent's last child, so its node goes last as well.
    if (request.ItemType == fitGroup)
        ui::AddChildNode(*tvGroups, node, ui::ReadableText(Text(request.Alias)), parent);
}

bool TEditFavoritesWnd::PathFits(const std::string& path) {
    // The separator would split the path across record fields.
    if (path.find(Sep) == std::string::npos)
        return true;
    ui::ShowErrorBox(Text(sErrorSeparator), 0, this);
    return false;
}

void TEditFavoritesWnd::btnEditClick(QObject*) {
    EndEdit();
    const int row = grdItems->Row();
    const int type = RowItemType(row);
    std::string record = RowRecord(row);
    std::string path(TRecordView(record).Path());
    // A folder is browsed from its current path, a file is chosen in the open dialog, and a group
    // has nothing to edit.
    if (type == fitFolder) {
        if (!BrowseForFolder(path, std::string(sEditFolder)))
            return;
    } else if (type != fitGroup) {
        // Any other type code is a file's, also one this version does not know.
        dlgOpenFile.fileName = Text(path);
        if (!ui::Modal().OpenFile(this, dlgOpenFile))
            return;
        // A file name holding a character the records cannot hold is refused before it reaches the
        // record.
        if (const QString refusal = ui::UnstorableTextMessage(dlgOpenFile.fileName);
            !refusal.isEmpty()) {
            ui::ShowErrorBox(refusal, 0, this);
            return;
        }
        path = ui::BytesFromQString(dlgOpenFile.fileName);
    } else {
        return;
    }
    // The separator check applies to the chosen folder and the chosen file alike.
    if (!PathFits(path))
        return;
    // ChangeFileName returns the changed record, which replaces column 0; the alias column is left
    // as typed.
    record = FEditItems->ChangeFileName(record, path);
    grdItems->SetCell(0, row, Text(record));
}

void TEditFavoritesWnd::btnDeleteClick(QObject*) {
    EndEdit();
    int row = grdItems->Row();
    if (!grdItems->Enabled() || row < 1 || row >= grdItems->RowCount())
        return;
    const std::string record = RowRecord(row);
    // A group that still holds items is not deleted.
    if (FEditItems->HasSubItems(record)) {
        ui::ShowErrorBox(Text(sHasSubItems), 0, this);
        return;
    }
    // No confirmation is asked.
    if (TRecordView(record).Type() == fitGroup) {
        QTreeWidgetItem* node = ui::FindNodeByData(*tvGroups, TRecordView(record).Id());
        // The node is removed unless it is the current one, and FGroupNode is cleared first so
        // that it never points at a deleted node.
        if (node != nullptr && node != tvGroups->currentItem()) {
            if (FGroupNode == node)
                FGroupNode = nullptr;
            delete node;
        }
    }
    // The other children keep their positions; the next addition renumbers them.
    TStringList& records = FEditItems->Items();
    // Removes the first record equal to the row's record.
    if (const int index = records.IndexOf(record); index >= 0)
        records.Delete(index);
    const int count = grdItems->RowCount();
    // Rows below shift up by one, both columns, so typed aliases move with their items. Deleting
    // row 2 when RowCount is 5 copies rows 3 and 4 into rows 2 and 3.
    for (int r = row; r + 1 < count; ++r)
        for (int col = 0; col < 2; ++col)
            grdItems->SetCell(col, r, grdItems->Cell(col, r + 1));
    // The last item is gone: the grid ends up blank and disabled, as FillGrid leaves an empty
    // group.
    if (count == 2) {
        grdItems->SetCell(0, 1, QString());
        grdItems->SetCell(1, 1, QString());
        grdItems->setEnabled(false);
    } else {
        grdItems->SetRowCount(count - 1);
        // Deleting the last row makes the new last row current.
        if (row == grdItems->RowCount())
            --row;
        grdItems->SetRow(row);
    }
    AdjustItemsButtons(grdItems->Row());
}

void TEditFavoritesWnd::btnUpDownClick(QObject* sender) {
    EndEdit();
    const int d = sender->property("tag").toInt();
    const int r = grdItems->Row();
    // Never past a neighbour of another kind class, nor past the grid's ends (type -1).
    if ((d != -1 && d != 1) || !SameKindClass(RowItemType(r), RowItemType(r + d)))
        return;
    // Shared positions are renumbered first so that the exchange really swaps the two places.
    MakePositionsDistinct();
    std::string a = RowRecord(r);
    std::string b = RowRecord(r + d);
    FEditItems->ExchangeItems(a, b);
    // Each item takes along the alias its row showed, typed or not.
    a = FEditItems->ChangeAlias(a, ui::BytesFromQString(grdItems->Cell(AliasColumn, r + d)));
    b = FEditItems->ChangeAlias(b, ui::BytesFromQString(grdItems->Cell(AliasColumn, r)));
    grdItems->SetCell(0, r, Text(a));
    grdItems->SetCell(AliasColumn, r, Text(RecordAlias(a)));
    grdItems->SetCell(0, r + d, Text(b));
    grdItems->SetCell(AliasColumn, r + d, Text(RecordAlias(b)));
    // The current row follows the item that was moved.
    grdItems->SetRow(r + d);
    // Two groups changed places, so their tree nodes must change order too.
    if (TRecordView(a).Type() == fitGroup && TRecordView(b).Type() == fitGroup)
        RebuildTree();
}

void TEditFavoritesWnd::MakePositionsDistinct() {
    std::vector<std::string> positions;
    for (int row = 1; row < grdItems->RowCount(); ++row)
        positions.emplace_back(TRecordView(RowRecord(row)).Field(TRecordField::Position));
    // After sorting, equal positions are neighbours, so adjacent_find finds any duplicate.
    std::sort(positions.begin(), positions.end());
    if (std::adjacent_find(positions.begin(), positions.end()) == positions.end())
        return;
    // Numbered again from 0 in the order the grid shows, as an addition numbers them.
    TStringList& records = FEditItems->Items();
    TItemIndex index(records);
    for (int row = 1; row < grdItems->RowCount(); ++row) {
        const std::string record = RowRecord(row);
        const std::size_t bar = record.find(Sep);
        if (bar == std::string::npos)
            continue;
        const std::size_t next = record.find(Sep, bar + 1);
        // The field between the first and second separators becomes row - 1, so row 1 gets
        // position 0; everything from the second separator on is kept.
        std::string numbered = record.substr(0, bar + 1) + IntToStrLen(row - 1, 3) +
                               (next == std::string::npos ? "" : record.substr(next));
        if (numbered == record)
            continue;
        // Only a record still found in the copy is renumbered, in the grid and the copy alike; the
        // index is updated so that equal records map one-to-one.
        if (const int at = index.First(record); at >= 0) {
            index.Replace(at, numbered);
            grdItems->SetCell(0, row, Text(numbered));
            records.Put(at, std::move(numbered));
        }
    }
}

void TEditFavoritesWnd::RebuildTree() {
    // With FRebuilding set, the clear and the reselection below do not flush or refill the grid,
    // so its typed aliases survive.
    tvGroups->setUpdatesEnabled(false);
    FRebuilding = true;
    const int selected = ui::AbsoluteIndex(tvGroups->currentItem());
    tvGroups->clear();
    // clear() deleted every node, the cached one included.
    FGroupNode = nullptr;
    // The same "All Files" node as in the constructor, so that absolute indexes match those before
    // the rebuild.
    ui::AddChildNode(*tvGroups, nullptr, QStringLiteral("All Files"), 0);
    AddTreeNode(nullptr, std::string(RootRecord));
    // The swapped groups are children of the selected node, so its index finds it again.
    if (QTreeWidgetItem* node = ui::NodeAtAbsoluteIndex(*tvGroups, selected)) {
        // Every ancestor is expanded so that the reselected node is visible.
        for (QTreeWidgetItem* p = node; p != nullptr; p = p->parent())
            p->setExpanded(true);
        tvGroups->setCurrentItem(node);
    }
    // Names typed in the grid and not written back yet stay in the tree.
    for (int row = 1; row < grdItems->RowCount(); ++row) {
        const std::string record = RowRecord(row);
        if (TRecordView(record).Type() != fitGroup ||
            ui::BytesFromQString(grdItems->Cell(AliasColumn, row)) == RecordAlias(record))
            continue;
        if (QTreeWidgetItem* group = ui::FindNodeByData(*tvGroups, TRecordView(record).Id()))
            group->setText(0, ui::ReadableText(grdItems->Cell(AliasColumn, row)));
    }
    FRebuilding = false;
    tvGroups->setUpdatesEnabled(true);
}

void TEditFavoritesWnd::btnHelpClick(QObject*) {
    ShowHelpTopic();
}

void TEditFavoritesWnd::btnAboutClick(QObject*) {
    ShowAboutBox();
}

bool EditFavorites(TFavoriteItems& items, const THostFiles& host) {
    // The form is made with the host's files, which Add... offers.
    const ui::TFormInstance<TEditFavoritesWnd> dialog(host);
    dialog->EditItems().Assign(items);
    // Any result other than OK discards the working copy, leaving items untouched.
    if (ui::Modal().ShowModal(*dialog) != ui::mrOk)
        return false;
    // The form is closed, but the grid still holds the current group's typed aliases; they must
    // reach the copy before it is copied back.
    dialog->FlushGrid();
    items.Assign(dialog->EditItems());
    return true;
}
