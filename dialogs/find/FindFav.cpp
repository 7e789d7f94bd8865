/*
 * Shows a modal picker in which the user types letters and chooses one favorite from the matches
 * listed below the field. Each change of the text runs the finder again, resets the list model,
 * selects the first row, and updates the count label, the Open button and the field's accessible
 * description. Up, Down, Page Up and Page Down typed in the field are passed to the list, so the
 * focus stays in the field. FindFavorite shows the form and reads CurrentId only after an OK
 * result. The destructor deletes the view first, while the model and delegate it uses still exist.
 */
#include "FindFav.h"

#include "FavFind.h"
#include "FindFavoritesWnd.h"
#include "FormFont.h"
#include "FoundList.h"
#include "ItemImages.h"
#include "Modal.h"
#include "TextBytes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

constexpr QSize DefaultSize(560, 400);
constexpr QSize SmallestSize(380, 220);

// The keys that move through the list, whichever of the two has the focus.
bool MovesInList(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The keypad flag is masked off so keypad arrows also count. Any other modifier, such as
        // Shift+Up, returns false and leaves the key to the field.
        return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

TFindFavoritesWnd::TFindFavoritesWnd(const TFavoriteFinder& finder, QWidget* parent)
    : ui::TForm(parent), ilItems(16, 16) {
    setObjectName(QStringLiteral("FindFavoritesWnd"));
    setWindowTitle(QStringLiteral("Find Favorite"));
    setFont(ui::FormFont());
    setSizeGripEnabled(true);
    setMinimumSize(SmallestSize);
    resize(DefaultSize);
    SetHelp(QStringLiteral("Morvith.hlp"), FindFavHelpContext);

    // Made in tab order; placed by PlaceControls.
    using ui::MakeControl;
    lblSearch = MakeControl<QLabel>(this, "lblSearch", {}, QStringLiteral("&Search:"));
    edtSearch = MakeControl<QLineEdit>(this, "edtSearch", {});
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setAccessibleName(QStringLiteral("Search favorites"));
    lblSearch->setBuddy(edtSearch);

    // The delegate keeps a reference to ilItems, so the images are added before the delegate is
    // made.
    AddItemImages(ilItems);
    FModel = new TFoundListModel(finder, this);
    FDelegate = new TFoundItemDelegate(*FModel, ilItems, this);
    lstItems = MakeControl<QListView>(this, "lstItems", {});
    lstItems->setAccessibleName(QStringLiteral("Favorites"));
    lstItems->setUniformItemSizes(true);
    lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lstItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstItems->setModel(FModel);
    lstItems->setItemDelegate(FDelegate);

    lblCount = MakeControl<QLabel>(this, "lblCount", {});
    btnOpen = MakeControl<QPushButton>(this, "btnOpen", {}, QStringLiteral("&Open"));
    btnOpen->setDefault(true);
    btnCancel = MakeControl<QPushButton>(this, "btnCancel", {}, QStringLiteral("Cancel"));
    btnHelp = MakeControl<QPushButton>(this, "btnHelp", {}, QStringLiteral("&Help"));
    // The controls exist only from here on, so they are placed once now at the size set by
    // resize() above.
    PlaceControls();

    // Lets eventFilter see the field's key presses before the line edit handles them.
    edtSearch->installEventFilter(this);
    connect(edtSearch, &QLineEdit::textChanged, this, &TFindFavoritesWnd::edtSearchChange);
    connect(lstItems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFindFavoritesWnd::lstItemsCurrentChange);
    connect(lstItems, &QListView::doubleClicked, this, &TFindFavoritesWnd::btnOpenClick);
    connect(btnOpen, &QPushButton::clicked, this, &TFindFavoritesWnd::btnOpenClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, &TFindFavoritesWnd::ShowHelpTopic);

    // Fills the list, the count and the Open button for the empty text before the form is shown.
    edtSearchChange(QString());
}

TFindFavoritesWnd::~TFindFavoritesWnd() {
    // The view goes first: until then it may still ask the model and the delegate.
    edtSearch->removeEventFilter(this);
    // Detaches the slots so that tearing down the view cannot call lstItemsCurrentChange on the
    // half-destroyed form.
    disconnect(lstItems->selectionModel(), nullptr, this, nullptr);
    delete lstItems;
}

std::optional<int> TFindFavoritesWnd::CurrentId() const {
    const QModelIndex current = lstItems->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return FModel->Candidate(current.row()).Id;
}

void TFindFavoritesWnd::FormShow() {
    edtSearch->setFocus();
}

void TFindFavoritesWnd::resizeEvent(QResizeEvent* event) {
    ui::TForm::resizeEvent(event);
    PlaceControls();
}

void TFindFavoritesWnd::PlaceControls() {
    // The field and the list take what the form gains; the buttons keep to the lower right,
    // clear of the size grip.
    const int w = width();
    const int h = height();
    lblSearch->setGeometry(8, 12, 40, 13);
    edtSearch->setGeometry(52, 8, w - 60, 21);
    lstItems->setGeometry(8, 37, w - 16, h - 76);
    // This is the x of the Open button. At the default width of 560 it is 560-16-225-12 = 307, so
    // Cancel starts at 388 and Help spans 469 to 544.
    const int buttons = w - 16 - 3 * 75 - 2 * 6;
    lblCount->setGeometry(8, h - 26, buttons - 16, 13);
    btnOpen->setGeometry(buttons, h - 31, 75, 23);
    btnCancel->setGeometry(buttons + 81, h - 31, 75, 23);
    btnHelp->setGeometry(buttons + 162, h - 31, 75, 23);
}

bool TFindFavoritesWnd::eventFilter(QObject* watched, QEvent* event) {
    // The field keeps the focus while these keys move the list's current row.
    if (watched == edtSearch && event->type() == QEvent::KeyPress &&
        MovesInList(*static_cast<QKeyEvent*>(event))) {
        // Returning true below keeps the line edit from also acting on the key.
        QApplication::sendEvent(lstItems, event);
        // The view takes the focus when it moves while no window is active; give it back.
        if (focusWidget() != edtSearch)
            edtSearch->setFocus();
        return true;
    }
    return ui::TForm::eventFilter(watched, event);
}

void TFindFavoritesWnd::edtSearchChange(const QString& text) {
    std::string query = ui::BytesFromQString(text);
    const TFavoriteFinder& finder = FModel->Finder();
    // A query that extends the last one can only keep some of its matches.
    const std::vector<int>* among =
        TFavoriteFinder::Narrows(FQuery, query) ? &FModel->Found() : nullptr;
    std::vector<int> found = finder.Find(query, TFavoriteFinder::NoLimit, among);
    // Set only after Narrows has compared the previous query with the new one.
    FQuery = query;
    FModel->SetFound(std::move(found), std::move(query));

    const int rows = FModel->rowCount();
    const std::size_t total = finder.Candidates().size();
    // For example, 3 matches among 12 read "3 of 12 favorites", and a single favorite reads "1 of
    // 1 favorite".
    lblCount->setText(
        QStringLiteral("%1 of %2 %3")
            .arg(rows)
            .arg(total)
            .arg(total == 1 ? QStringLiteral("favorite") : QStringLiteral("favorites")));
    btnOpen->setEnabled(rows > 0);
    // The reset leaves no current row. Selecting the first, best match lets Enter open it at once.
    if (rows > 0)
        lstItems->setCurrentIndex(FModel->index(0));
    // Called directly so the description also changes when the list is empty and no row becomes
    // current.
    lstItemsCurrentChange();
}

void TFindFavoritesWnd::lstItemsCurrentChange() {
    // A screen reader hears the highlighted favorite while the focus stays in the field.
    const QModelIndex current = lstItems->currentIndex();
    QString description;
    if (current.isValid()) {
        // This yields, for example, "alias, kind, path", with ", missing" added when the target is
        // not found.
        description = current.data(Qt::AccessibleTextRole).toString();
        if (const QString missing = current.data(Qt::AccessibleDescriptionRole).toString();
            !missing.isEmpty())
            description += QStringLiteral(", ") + missing;
    } else {
        description = QStringLiteral("No favorite matches");
    }
    edtSearch->setAccessibleDescription(description);
}

void TFindFavoritesWnd::btnOpenClick() {
    // With no current row the form stays open, whether Open was clicked or a double click reached
    // here.
    if (CurrentId())
        done(ui::mrOk);
}

std::optional<int> FindFavorite(const TFavoriteFinder& finder) {
    const ui::TFormInstance<TFindFavoritesWnd> wnd(finder);
    if (ui::Modal().ShowModal(*wnd) != ui::mrOk)
        return std::nullopt;
    // The form is still alive here, so its current row can be read after the modal loop ends.
    return wnd->CurrentId();
}
