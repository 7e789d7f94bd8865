// The open shell's Favorites menu as the latency benchmarks watch it.
#pragma once

#include "Favorite.h"
#include "IdeWindow.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace bench {

// An IDE window with the add-in's expert loaded, as the shell starts it; unloaded on every
// way out.
struct OpenIde {
    IdeWindow window;
    QtToolServices services{window};
    TPackageHost host;
    std::unique_ptr<TFavoriteExpert> expert;

    OpenIde() {
        host.toolServices = &services;
        BindPackageHost(&host);
        expert = std::make_unique<TFavoriteExpert>();
    }
    ~OpenIde() {
        expert.reset();
        BindPackageHost(nullptr);
    }
    OpenIde(const OpenIde&) = delete;
    OpenIde& operator=(const OpenIde&) = delete;
};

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
