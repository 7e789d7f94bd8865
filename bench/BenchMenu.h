// The open shell's Favorites menu as the latency benchmarks watch it.
#pragma once

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace bench {

// True when the Favorites menu has an entry ending in `text`.
inline bool MenuShows(QMenuBar* bar, const QString& text) {
    const QMenu* menu = bar->findChild<QMenu*>(QStringLiteral("FavoriteMenu"));
    if (!menu)
        return false;
    const QList<QAction*> actions = menu->actions();
    return std::any_of(actions.begin(), actions.end(),
                       [&](const QAction* a) { return a->text().endsWith(text); });
}

// Processes events until the menu shows `text`, or `limitMs` passed; true when it shows. Waits
// for events, not on a timer of its own: the check runs after each one.
inline bool WaitForMenu(QMenuBar* bar, const QString& text, int limitMs) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (!MenuShows(bar, text) && limit.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return MenuShows(bar, text);
}

} // namespace bench
