/*
 * Adapts the host's menu interfaces to Qt: a QtMenuItem wraps either the menu bar or one QAction
 * together with the widget holding it, through QPointers, so an entry deleted elsewhere reads as
 * empty instead of dangling. Inserting below a plain command first gives it a HostMenu, so any
 * command can grow into a sub-menu. Entries are found by object name with a depth-first walk of
 * the bar. Click handlers from the add-in run inside RunGuarded, so an exception becomes an error
 * message instead of unwinding through Qt's event loop.
 */
#include "QtHostMenu.h"

#include "Modal.h"
#include "TextBytes.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <exception>
#include <stdexcept>

bool RunGuarded(const std::function<void()>& call, QString* error) {
    QString message;
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        // what() holds bytes in the records' code page, converted before being shown.
        message = ui::ReadableText(ui::QStringFromBytes(e.what()));
    } catch (...) {
        // Anything that is not a std::exception has no message to show.
        message = QStringLiteral("An unknown error occurred in the add-in.");
    }
    if (error != nullptr)
        *error = message;
    else
        ui::ShowErrorBox(message);
    return false;
}

namespace {

// Enabled and visible follow their bits, and a missing bit clears them; mfChecked only ever
// switches checking on. With flags = mfEnabled, for example, the entry is enabled, hidden and left
// unchecked.
void ApplyFlags(QAction* action, int flags) {
    action->setEnabled((flags & mfEnabled) != 0);
    action->setVisible((flags & mfVisible) != 0);
    if ((flags & mfChecked) != 0) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

void ConnectClick(QAction* action, QWidget* container, TIMenuClickEvent onClick) {
    // Without a handler no connection is made, and clicking does nothing.
    if (!onClick)
        return;
    // The action is a child of its container, so the container outlives the connection and
    // needs no guard of its own.
    QObject::connect(
        action, &QAction::triggered, action,
        [action, container, handler = std::move(onClick)]() {
            // The context object of the connection is the action, so the connection ends with it;
            // each click builds a fresh QtMenuItem for the handler, which lives only for that
            // call.
            QtMenuItem item(action, container);
            RunGuarded([&] { handler(item); });
        });
}

// Depth-first search for the entry named `name` below container; sets where it sits.
QAction* FindAction(QWidget* container, const QString& name, QWidget*& foundIn) {
    // Entries are tried in menu order, each before its own sub-menu, so the first match in that
    // order wins.
    for (QAction* action : container->actions()) {
        if (action->objectName() == name) {
            foundIn = container;
            return action;
        }
        if (QMenu* menu = action->menu())
            if (QAction* found = FindAction(menu, name, foundIn))
                return found;
    }
    return nullptr;
}

} // namespace

QSize HostMenu::sizeHint() const {
    // The size stays until the layout after the changes.
    return FChanging ? size() : QMenu::sizeHint();
}

void HostMenu::actionEvent(QActionEvent* event) {
    // True only while the base class handles the event of a shown menu, so sizeHint keeps the
    // current size meanwhile.
    FChanging = isVisible();
    QMenu::actionEvent(event);
    FChanging = false;
    // A hidden menu lays itself out when shown, and a layout already due covers this change as
    // well.
    if (!isVisible() || FLayoutWaiting)
        return;
    FLayoutWaiting = true;
    // A zero-delay shot runs once the current batch of events is done; with `this` as context it
    // is dropped if the menu is deleted first.
    QTimer::singleShot(0, this, [this] {
        FLayoutWaiting = false;
        if (isVisible()) {
            // FChanging is false here, so sizeHint gives the real size for all the changes at
            // once.
            resize(sizeHint());
            update();
        }
    });
}

QtMenuItem::QtMenuItem(QAction* action, QWidget* container)
    : FAction(action), FContainer(container) {}

// The bar has no action; it is both container and holder of the sub-entries.
QtMenuItem::QtMenuItem(QMenuBar* bar) : FContainer(bar), FBar(bar) {}

QWidget* QtMenuItem::SubEntries() const {
    if (FBar)
        return FBar;
    return FAction ? FAction->menu() : nullptr;
}

QKeySequence KeyOfShortCut(int shortCut) {
    // The low byte is the key: 'A' to 'Z', '0' to '9', or 0x70 to 0x7B for F1 to F12; with scCtrl
    // and 'S' the result is Ctrl+S.
    const int key = shortCut & 0xFF;
    int qtKey = 0;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        qtKey = key; // Qt numbers these keys as the host does
    else if (key >= 0x70 && key <= 0x7B)
        qtKey = Qt::Key_F1 + (key - 0x70);
    if (qtKey == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
}

std::unique_ptr<TIMenuItemIntf>
QtMenuItem::MenuInsertItem(int index, const std::string& caption, const std::string& name,
                           const std::string& hint, int shortCut, int /*context*/,
                           int /*groupIndex*/, int flags, TIMenuClickEvent onClick) {
    // Both pointers null means the wrapped entry is gone or this never wrapped one.
    if (!FBar && !FAction)
        throw std::logic_error("The menu entry was destroyed");
    QWidget* target = SubEntries();
    if (target == nullptr) {
        // The first sub-entry turns a command into a sub-menu. The QMenu is a child of the
        // menu holding the entry, so it goes with that menu.
        auto* menu = new HostMenu(FAction->text(), FContainer);
        menu->setObjectName(FAction->objectName() + QStringLiteral("_Menu"));
        menu->setToolTipsVisible(true);
        FAction->setMenu(menu);
        target = menu;
    }
    const QList<QAction*> actions = target->actions();
    // index may equal the count, which appends: with three entries 3 appends and 4 throws.
    if (index < 0 || index > actions.size())
        throw std::out_of_range("Menu index out of bounds (" + std::to_string(index) + ")");
    // A null `before` makes insertAction append.
    QAction* before = index < actions.size() ? actions[index] : nullptr;

    // Captions hold favorites' names, in the records' code page.
    const QString text = ui::ReadableText(ui::QStringFromBytes(caption));
    const QString objectName = QString::fromStdString(name);
    QAction* action = nullptr;
    if (target == FBar) {
        // Entries of the menu bar are menus.
        auto* menu = new HostMenu(text, target);
        menu->setObjectName(objectName);
        // Its entries' hints show as tooltips.
        menu->setToolTipsVisible(true);
        action = menu->menuAction();
    } else if (caption == "-") {
        action = new QAction(target);
        action->setSeparator(true);
    } else {
        action = new QAction(text, target);
    }
    action->setObjectName(objectName);
    if (!hint.empty())
        action->setToolTip(ui::ReadableText(ui::QStringFromBytes(hint)));
    if (const QKeySequence key = KeyOfShortCut(shortCut); !key.isEmpty())
        action->setShortcut(key);
    ApplyFlags(action, flags);
    ConnectClick(action, target, std::move(onClick));
    target->insertAction(before, action);
    // The returned item wraps the new action inside the widget it went into, so its MenuGetIndex
    // finds it there.
    return std::make_unique<QtMenuItem>(action, target);
}

int QtMenuItem::MenuGetIndex() {
    if (FBar || !FAction || !FContainer)
        return -1;
    // The position counts separators, as MenuGetItem does.
    return static_cast<int>(FContainer->actions().indexOf(FAction.data()));
}

int QtMenuItem::MenuGetItemCount() {
    QWidget* sub = SubEntries();
    return sub ? static_cast<int>(sub->actions().size()) : 0;
}

std::unique_ptr<TIMenuItemIntf> QtMenuItem::MenuGetItem(int index) {
    QWidget* sub = SubEntries();
    if (sub == nullptr)
        return nullptr;
    const QList<QAction*> actions = sub->actions();
    // Unlike MenuInsertItem, an index out of range yields nullptr instead of an exception.
    if (index < 0 || index >= actions.size())
        return nullptr;
    return std::make_unique<QtMenuItem>(actions[index], sub);
}

std::string QtMenuItem::MenuGetName() {
    if (FBar)
        return FBar->objectName().toStdString();
    return FAction ? FAction->objectName().toStdString() : std::string();
}

std::string QtMenuItem::MenuGetCaption() {
    if (!FAction)
        return {};
    // Separators report "-", the caption that creates them; other captions go back to the records'
    // bytes.
    return FAction->isSeparator() ? std::string("-") : ui::BytesFromQString(FAction->text());
}

bool QtMenuItem::MenuDestroyItem() {
    // The bar itself cannot be destroyed, nor an entry that is already gone.
    if (FBar || !FAction)
        return false;
    // Copied out of the QPointer, since deleting the menu may delete the action and clear FAction.
    QAction* action = FAction;
    QMenu* menu = action->menu();
    if (FContainer)
        FContainer->removeAction(action);
    // Deleted now, not later: the click handlers may live in a package that is unloaded next.
    if (menu != nullptr && action->parent() == menu) {
        delete menu; // a menu-bar menu owns its own action
    } else {
        // A sub-menu made by MenuInsertItem is a child of the container, not of the action, so
        // both go separately; delete of a null menu does nothing.
        delete menu;
        delete action;
    }
    return true;
}

std::unique_ptr<TIMenuItemIntf> QtMainMenu::MainMenuGetItems() {
    if (!FBar)
        return nullptr;
    return std::make_unique<QtMenuItem>(FBar.data());
}

std::unique_ptr<TIMenuItemIntf> QtMainMenu::MainMenuFindItem(const std::string& name) {
    if (!FBar)
        return nullptr;
    QWidget* container = nullptr;
    // container is set to the widget that holds the match, which the item needs for MenuGetIndex
    // and MenuDestroyItem.
    QAction* found = FindAction(FBar.data(), QString::fromStdString(name), container);
    if (found == nullptr)
        return nullptr;
    return std::make_unique<QtMenuItem>(found, container);
}
