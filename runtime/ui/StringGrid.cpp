/*
 * TStringGrid is a QTableView over a grid of QString cells held in FCells, one vector per grid
 * row. The fixed rows appear in the horizontal header (Header) and the rest through Model, so grid
 * rows count the fixed rows while model rows start after them, an offset of FixedRowCount applied
 * at every crossing. Delegate draws every cell through PaintCell and opens TInplaceEdit editors,
 * whose text is written into the cell on each keystroke by EditorTextEdited. On a revert,
 * closeEditor puts the text back from the original saved in EditorOpened. Selection sends every
 * change of the current cell through OnSelectCell first.
 */
#include "StringGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>

namespace ui {

namespace {

// Drops refused characters from the editor's text, wherever they come from.
class TCharFilter : public QValidator {
public:
    TCharFilter(QString refused, QObject* parent)
        : QValidator(parent), FRefused(std::move(refused)) {}

    // Compacts the input in place, skipping refused characters, and moves the cursor left once for
    // each refused character before it: input "a/b" with pos 3 and "/" refused becomes "ab" with
    // pos 2. It always answers Acceptable, so text is stripped, never rejected.
    State validate(QString& input, int& pos) const override {
        qsizetype kept = 0;
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (FRefused.contains(input.at(i))) {
                if (i < pos)
                    --newPos;
                continue;
            }
            input[kept++] = input.at(i);
        }
        input.truncate(kept);
        pos = newPos;
        return Acceptable;
    }

private:
    QString FRefused;
};

// The in-place editor. Enter is taken here, so that committing an edit does not also press the
// dialog's default button.
class TInplaceEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        // Accepting after the base class has run keeps the event from propagating to parent
        // widgets, whatever the base class did with it.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

} // namespace

// The validator is a QObject child of parent, so it is destroyed with it.
QValidator* NewCharFilter(const QString& refused, QObject* parent) {
    return new TCharFilter(refused, parent);
}

// The cells below the fixed row; the fixed row is the horizontal header's data.
class TStringGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TStringGrid& grid) : QAbstractTableModel(&grid), FGrid(grid) {}

    // The fixed rows are left out, and the grid always keeps at least FixedRowCount + 1 rows, so
    // the model has at least one row.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : FGrid.RowCount() - FixedRowCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : FGrid.ColCount();
    }
    // The model row is mapped back to a grid row by adding FixedRowCount. Accessible roles defer
    // to OnAccessibleText when it is set; otherwise the text role gives the cell's text and the
    // description is empty. An empty hint gives an invalid QVariant, so no tooltip appears.
    QVariant data(const QModelIndex& index, int role) const override {
        const int col = index.column();
        const int row = index.row() + FixedRowCount;
        if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
            if (FGrid.OnAccessibleText)
                return FGrid.OnAccessibleText(col, row, static_cast<Qt::ItemDataRole>(role));
            return role == Qt::AccessibleTextRole ? FGrid.Cell(col, row) : QString();
        }
        if (role == Qt::ToolTipRole) {
            const QString hint = FGrid.OnCellHint ? FGrid.OnCellHint(col, row) : QString();
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return FGrid.Cell(col, row);
    }
    // Writes through SetCell, which emits a change only when the text differs; the result is true
    // even when nothing changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        FGrid.SetCell(index.column(), index.row() + FixedRowCount, value.toString());
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return FGrid.Cell(section, 0);
        return {};
    }
    // Cells are editable only while editing is switched on, so no editor opens otherwise.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (FGrid.Editing())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // A change in a fixed row is header data; any other change is reported at its model index.
    void CellChanged(int col, int row) {
        if (row < FixedRowCount) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex cell = index(row - FixedRowCount, col);
            emit dataChanged(cell, cell);
        }
    }
    // rows is a grid count that includes the fixed rows, while the notifications use model rows.
    // With one fixed row, growing from 5 to 8 grid rows inserts model rows 4 to 6. New rows get
    // cols empty cells, and shrinking keeps the contents of the rows that remain.
    void Resize(std::vector<std::vector<QString>>& cells, int rows, int cols) {
        const int old = static_cast<int>(cells.size());
        if (rows > old) {
            beginInsertRows({}, old - FixedRowCount, rows - FixedRowCount - 1);
            cells.resize(static_cast<std::size_t>(rows), std::vector<QString>(cols));
            endInsertRows();
        } else if (rows < old) {
            beginRemoveRows({}, rows - FixedRowCount, old - FixedRowCount - 1);
            cells.resize(static_cast<std::size_t>(rows));
            endRemoveRows();
        }
    }

private:
    TStringGrid& FGrid;
};

// Hands every cell to the grid's drawing and gives the grid its in-place editor.
class TStringGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TStringGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    // The option's selection state is ignored: "selected" means the current cell, since the view
    // uses NoSelection. "focused" also needs focus on the view or its viewport.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TGridDrawState state;
        state.selected = index == FGrid.currentIndex();
        state.focused = state.selected && (FGrid.hasFocus() || FGrid.viewport()->hasFocus());
        FGrid.PaintCell(*painter, option.rect, index.column(), index.row() + FixedRowCount, state);
    }

    // The validator is added only when refused characters are set, and EditorOpened records the
    // editor and the cell's original text before the edit starts.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new TInplaceEdit(parent);
        editor->setFrame(false);
        if (!FGrid.FRefusedEditChars.isEmpty())
            editor->setValidator(NewCharFilter(FGrid.FRefusedEditChars, editor));
        FGrid.EditorOpened(editor, index);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The cell follows the editor keystroke by keystroke; setting the same text again would
        // only move the cursor to the end.
        auto* edit = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (edit->text() != text)
            edit->setText(text);
    }
    // The text is already in the cell from keystroke updates; this write repeats it, and SetCell
    // ignores unchanged text.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

private:
    TStringGrid& FGrid;
};

// The fixed row: drawn cell by cell through the grid's drawing, with the grid's lines.
class TStringGrid::Header : public QHeaderView {
public:
    explicit Header(TStringGrid& grid) : QHeaderView(Qt::Horizontal, &grid), FGrid(grid) {}

    void SetHeight(int height) {
        FHeight = height;
        updateGeometry();
    }
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), FHeight}; }

protected:
    // When the grid has lines, a one-pixel line is drawn on the right and bottom edge of the
    // section. The cell is then painted into a rect shrunk by the line width, so that the lines
    // stay visible.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const int line = FGrid.GridLineWidth();
        if (line > 0) {
            QStyleOption option;
            option.initFrom(&FGrid);
            const QColor gridColor = QColor::fromRgba(static_cast<QRgb>(
                FGrid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &FGrid)));
            painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), gridColor);
            painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), gridColor);
        }
        TGridDrawState state;
        state.fixed = true;
        FGrid.PaintCell(*painter, rect.adjusted(0, 0, -line, -line), logicalIndex, 0, state);
    }
    // end is the right edge of the last section in viewport coordinates; with no sections, the
    // whole viewport is filled.
    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        // Right of the last column the grid shows its window colour, as below the last row.
        const int last = count() - 1;
        const int end = last >= 0 ? sectionViewportPosition(last) + sectionSize(last) : 0;
        if (end < viewport()->width()) {
            QPainter painter(viewport());
            painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()),
                             SysColor(FGrid.palette(), TSysColor::Window));
        }
    }
    // The base class is not called, so header clicks do nothing in QHeaderView itself; y counts
    // from the header's top, the frame the grid's own handler reaches by adding HeaderHeight.
    void mousePressEvent(QMouseEvent* event) override {
        if (FGrid.OnMouseDown) {
            const QPoint p = event->position().toPoint();
            FGrid.OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
        }
    }
    // A double click is reported as a press first, then as OnDblClick.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        mousePressEvent(event);
        if (FGrid.OnDblClick)
            FGrid.OnDblClick();
    }

private:
    TStringGrid& FGrid;
    int FHeight = 24;
};

// Asks the grid's OnSelectCell before any change of the current cell, from the keyboard, the
// mouse or code.
class TStringGrid::Selection : public QItemSelectionModel {
public:
    Selection(QAbstractItemModel* model, TStringGrid& grid)
        : QItemSelectionModel(model, &grid), FGrid(grid) {}

    // An invalid index, which clears the current cell, passes without asking; a refused cell
    // leaves the current cell where it was.
    void setCurrentIndex(const QModelIndex& index,
                         QItemSelectionModel::SelectionFlags command) override {
        if (index.isValid() && !FGrid.AskSelectCell(index.column(), index.row() + FixedRowCount))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    // Moves the current cell without asking, for the grid's own start.
    void PlaceCurrent(const QModelIndex& index) {
        QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }

private:
    TStringGrid& FGrid;
};

// At least one column and at least FixedRowCount + 1 rows are kept. Editing stays off until
// SetEditing, and the first body cell is placed without asking OnSelectCell.
TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount)
    : QTableView(parent), FColCount(std::max(colCount, 1)) {
    FCells.assign(static_cast<std::size_t>(std::max(rowCount, FixedRowCount + 1)),
                  std::vector<QString>(static_cast<std::size_t>(FColCount)));

    FHeader = new Header(*this);
    FHeader->setSectionResizeMode(QHeaderView::Fixed);
    FHeader->setMinimumSectionSize(1);
    FHeader->setHighlightSections(false);
    FHeader->setSectionsClickable(false);
    FHeader->setStretchLastSection(false);
    setHorizontalHeader(FHeader);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);

    FModel = new Model(*this);
    setModel(FModel);
    // setModel made a default selection model; setting another does not delete the old one, so it
    // is deleted here once replaced.
    QItemSelectionModel* initial = selectionModel();
    auto* selection = new Selection(FModel, *this);
    setSelectionModel(selection);
    delete initial;
    setItemDelegate(new Delegate(*this));
    // The callback gets the new column and grid row and the previous grid row, or -1 when there
    // was none; the previous column is not passed.
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (OnCurrentChanged && current.isValid())
                    OnCurrentChanged(current.column(), current.row() + FixedRowCount,
                                     previous.isValid() ? previous.row() + FixedRowCount : -1);
            });

    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    SetDefaultRowHeight(FRowHeight);
    for (int col = 0; col < FColCount; ++col)
        SetColWidth(col, 64);
    selection->PlaceCurrent(FModel->index(0, 0));
}

TStringGrid::~TStringGrid() = default;

// Clamped so that at least one body row remains; the column count stays FColCount.
void TStringGrid::SetRowCount(int count) {
    FModel->Resize(FCells, std::max(count, FixedRowCount + 1), FColCount);
}

// Out-of-range coordinates, negative ones included, give an empty string.
QString TStringGrid::Cell(int col, int row) const {
    if (col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return {};
    return FCells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// Out-of-range writes are ignored; views hear of a write only when the text changes.
void TStringGrid::SetCell(int col, int row, const QString& text) {
    if (col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return;
    QString& cell = FCells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    if (cell == text)
        return;
    cell = text;
    FModel->CellChanged(col, row);
}

// With no current cell, the first column is reported.
int TStringGrid::Col() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

// With no current cell, the first body row is reported.
int TStringGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + FixedRowCount : FixedRowCount;
}

void TStringGrid::SetCol(int col) {
    SetCurrentCell(col, Row());
}

void TStringGrid::SetRow(int row) {
    SetCurrentCell(Col(), row);
}

// Fixed rows can never be current. The change goes through Selection, so OnSelectCell may refuse
// it.
void TStringGrid::SetCurrentCell(int col, int row) {
    if (col < 0 || col >= FColCount || row < FixedRowCount || row >= RowCount())
        return;
    selectionModel()->setCurrentIndex(FModel->index(row - FixedRowCount, col),
                                      QItemSelectionModel::NoUpdate);
}

// The section size includes the grid line: SetColWidth(c, 64) with a one-pixel line makes a
// 65-pixel section, and ColWidth reports 64.
int TStringGrid::ColWidth(int col) const {
    return columnWidth(col) - GridLineWidth();
}

void TStringGrid::SetColWidth(int col, int width) {
    FHeader->resizeSection(col, width + GridLineWidth());
}

// The row height includes the grid line in the same way, for both the body rows and the header.
void TStringGrid::SetDefaultRowHeight(int height) {
    FRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height + GridLineWidth());
    FHeader->SetHeight(height + GridLineWidth());
    updateGeometries();
}

// While editing is on, the platform's edit key or any typed key opens the editor on the current
// cell.
void TStringGrid::SetEditing(bool on) {
    FEditing = on;
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

// The editor must still exist and the view must be in its editing state.
bool TStringGrid::EditorMode() const {
    return !FEditor.isNull() && state() == QAbstractItemView::EditingState;
}

// Turning it on opens an editor only when editing is enabled and none is open. Turning it off
// commits the text and closes with SubmitModelCache, so closeEditor does not restore the original.
void TStringGrid::SetEditorMode(bool on) {
    if (on) {
        if (FEditing && !EditorMode())
            edit(currentIndex());
        return;
    }
    if (EditorMode()) {
        QLineEdit* editor = FEditor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    }
}

// y counts from the top of the grid, with the header first: a point in the header gives row 0.
// Otherwise the body row is looked up below it; with a 25-pixel header, y = 30 gives rowAt(5),
// which maps to grid row FixedRowCount. The result is false outside any column or row.
bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    col = columnAt(x);
    const int header = HeaderHeight();
    if (y >= 0 && y < header) {
        row = 0;
    } else {
        const int body = rowAt(y - header);
        row = body < 0 ? -1 : body + FixedRowCount;
    }
    return col >= 0 && row >= 0;
}

// A fixed-row cell repaints its header section; any other cell repaints its rect in the viewport.
void TStringGrid::InvalidateCell(int col, int row) {
    if (col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return;
    if (row < FixedRowCount)
        FHeader->viewport()->update(QRect(FHeader->sectionViewportPosition(col), 0,
                                          FHeader->sectionSize(col), FHeader->height()));
    else
        viewport()->update(visualRect(FModel->index(row - FixedRowCount, col)));
}

bool TStringGrid::CanFocus() const {
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

int TStringGrid::HeaderHeight() const {
    return FHeader->isHidden() ? 0 : FHeader->height();
}

// Clipping keeps both drawing passes inside the cell. Default drawing uses button colours for
// fixed cells, highlight colours for the focused current cell and the canvas defaults otherwise,
// and insets the text by 2 pixels on each side. OnDrawCell runs afterwards and so draws on top.
// save and restore leave the painter unchanged for the next cell.
void TStringGrid::PaintCell(QPainter& painter, const QRect& rect, int col, int row,
                            TGridDrawState state) {
    TCanvas canvas(painter, *this);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (FDefaultDrawing) {
        if (state.fixed) {
            canvas.SetBrushColor(canvas.Color(TSysColor::BtnFace));
            canvas.SetFontColor(canvas.Color(TSysColor::BtnText));
        } else if (state.focused) {
            canvas.SetBrushColor(canvas.Color(TSysColor::Highlight));
            canvas.SetFontColor(canvas.Color(TSysColor::HighlightText));
        }
        canvas.FillRect(rect);
        canvas.DrawText(rect.adjusted(2, 0, -2, 0), Cell(col, row), TEllipsis::None);
    }
    if (OnDrawCell)
        OnDrawCell(canvas, col, row, rect, state);
    painter.restore();
}

// The selection goes ahead unless OnSelectCell sets canSelect to false.
bool TStringGrid::AskSelectCell(int col, int row) {
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(col, row, canSelect);
    return canSelect;
}

// A persistent index keeps later keystrokes tied to the same cell even if rows are inserted or
// removed; the original text is kept for a revert.
void TStringGrid::EditorOpened(QLineEdit* editor, const QModelIndex& index) {
    FEditor = editor;
    FEditIndex = index;
    FEditOriginal = index.data(Qt::EditRole).toString();
    const QPersistentModelIndex cell(index);
    connect(editor, &QLineEdit::textEdited, this,
            [this, cell](const QString& text) { EditorTextEdited(cell, text); });
}

// The index turns invalid once its row is removed. Unchanged text is skipped, so OnSetEditText
// hears only real changes.
void TStringGrid::EditorTextEdited(const QPersistentModelIndex& index, const QString& text) {
    if (!index.isValid())
        return;
    const int col = index.column();
    const int row = index.row() + FixedRowCount;
    if (Cell(col, row) == text)
        return;
    SetCell(col, row, text);
    if (OnSetEditText)
        OnSetEditText(col, row, text);
}

// The edit's cell and original are taken and cleared before the base class closes the editor. A
// revert restores the original text and tells OnSetEditText, because keystrokes already changed
// the cell; Tab and Backtab are turned into a submit.
void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QPersistentModelIndex cell = FEditIndex;
    const QString original = FEditOriginal;
    FEditIndex = QPersistentModelIndex();
    // Tab leaves the grid, with the edit kept, instead of editing the neighbouring cell.
    const bool leave = hint == QAbstractItemDelegate::EditNextItem ||
                       hint == QAbstractItemDelegate::EditPreviousItem;
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if (leave)
        hint = QAbstractItemDelegate::SubmitModelCache;
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache && cell.isValid()) {
        const int col = cell.column();
        const int row = cell.row() + FixedRowCount;
        if (Cell(col, row) != original) {
            SetCell(col, row, original);
            if (OnSetEditText)
                OnSetEditText(col, row, original);
        }
    }
    if (leave)
        focusNextPrevChild(forward);
}

// OnKeyDown swallows the key by setting it to 0; key is a local copy, so setting any other value
// does not alter the event.
void TStringGrid::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// The base class runs first, so the current cell has already moved when the callback runs. y is
// shifted by the header height so that it matches MouseToCell.
void TStringGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(event->button(), event->modifiers(), p.x(), p.y() + HeaderHeight());
    }
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

} // namespace ui
