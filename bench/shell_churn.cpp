// The IDE shell under churn: the shell's own main window, tool services and package loader load
// a Favorites package (the real shared library, so a package of another build can be compared)
// over FAVORITES favorites, while a writer process of this program saves the value RATE times a
// second (a rename each time; when a save takes longer than its turn, the next follows at once).
// Measured, with Qt's own modal seam showing every dialog:
//   - the shell's CPU share over IDLE seconds of churn with nobody at the keyboard;
//   - OPENS times, at uneven moments, A&dd to Favorites...: from the moment the click is due to
//     the moment the dialog is shown, and from its OK (adding the current project) to the end
//     of the command, which is the add's save under the registry lock and the menu's rebuild;
//   - File > Exit, EXITS times (the package loaded again in between): from the moment it is due
//     until the package is unloaded. The add-in saves every change when it is made, so the
//     exit saves only what a failed save left: before each exit the bench holds the registry
//     lock through one Add's save, which gives up after the lock's timeout (10 s), and the exit
//     then has that favorite to save under the churn.
// Usage: shell_churn [--package FILE] [--favorites N] [--group N] [--rate R] [--opens N] [--exits N]
//                    [--idle SECONDS]
// (defaults: the Quendle5 package of this build, 2000 at the top level, 20, 20, 5, 10). QT_QPA_PLATFORM defaults to
// offscreen. Prints median and worst of each time, the CPU share and the writer's saves.
#include "ChildProcess.h"
#include "FavUtils.h"
#include "IdeWindow.h"
#include "PackageLoader.h"
#include "QtModalInteraction.h"
#include "Registry.h"
#include "RegistryLock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string Record(int parent, int position, int type, int id, const std::string& path,
                   const std::string& alias) {
    return IntToStrLen(parent, 9) + "|" + IntToStrLen(position, 3) + "|" + std::to_string(type) +
           "|" + std::to_string(id) + "|" + path + "|" + alias;
}

// FAVORITES records: units at the top level, or in groups of GROUP members when GROUP > 0.
void StoreFavorites(int favorites, int groupSize) {
    std::vector<std::string> records;
    int id = 0, group = 0, groups = 0, inGroup = 0, top = 0;
    while (id < favorites) {
        if (groupSize > 0 && (group == 0 || inGroup == groupSize)) {
            group = ++id;
            records.push_back(Record(0, groups++, fitGroup, group, "", "Group " + std::to_string(group)));
            inGroup = 0;
            continue;
        }
        ++id;
        records.push_back(Record(group, groupSize > 0 ? inGroup++ : top++, fitUnit, id,
                                 "/home/ann/projects/lib/Unit" + std::to_string(id) + ".pas",
                                 "Unit " + std::to_string(id)));
    }
    TFavoriteItems items;
    items.SetItems(TStringList(std::move(records)));
    items.SetLastID(id);
    items.SaveToReg();
}

// The other program: renames favorite 2 RATE times a second, as long as it lives.
int Writer(const std::string& registry, int rate) {
    SetRegistryFile(registry);
    TFavoriteItems items;
    items.LoadFromReg();
    const auto period = std::chrono::microseconds(1000000 / std::max(1, rate));
    auto next = Clock::now();
    for (long n = 1;; ++n) {
        const std::string* record = std::as_const(items).FindItem(2);
        if (record)
            items.ChangeAlias(*record, "Renamed " + std::to_string(n));
        try {
            items.SaveToReg();
            std::printf("saved\n");
        } catch (const std::exception& e) {
            std::printf("failed: %s\n", e.what());
        }
        std::fflush(stdout);
        next += period;
        const auto now = Clock::now();
        if (next > now)
            std::this_thread::sleep_for(next - now);
        else
            next = now;
    }
}

// Qt's own seam, which shows every dialog modally; the bench answers them (OK for the Add
// dialog, Escape for others) once they are shown, and keeps error boxes as text.
class AnsweringModal : public ui::QtModalInteraction {
public:
    AnsweringModal() : ui::QtModalInteraction(QStringList()) {}

    Clock::time_point shown{};   // when the last dialog was shown
    Clock::time_point answered{}; // when its answer was given
    QStringList errors;

    int ShowModal(QDialog& dialog) override {
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            shown = Clock::now();
            answered = Clock::now();
            if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("btnOk"));
                ok && dialog.objectName() == QStringLiteral("AddToFavoritesWnd"))
                ok->click();
            else
                dialog.reject();
        });
        return ui::QtModalInteraction::ShowModal(dialog);
    }
    void ErrorBox(QWidget*, const QString& text, int) override { errors << text; }
};

void Wait(int ms) {
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(ms);
    while (pause.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs action at a moment due ms from now, from the event loop as a click would; returns
// when it is due. The time the action ran late is part of what is measured.
Clock::time_point RunAt(int due, const std::function<void()>& action) {
    const Clock::time_point at = Clock::now() + std::chrono::milliseconds(due);
    bool done = false;
    QTimer::singleShot(due, Qt::PreciseTimer, [&] {
        action();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return at;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Stats {
    double median, worst;
};
Stats Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

QAction* ActionNamed(QMenuBar* bar, const QString& name) {
    for (QAction* a : bar->findChildren<QAction*>(name))
        return a;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0)
        return Writer(argv[2], std::atoi(argv[3]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString package = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/libQuendle5.so");
    int favorites = 2000, groupSize = 0, rate = 20, opens = 20, exits = 5, idle = 10;
    const QStringList args = QCoreApplication::arguments();
    bool menuOpen = false;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& o = args[i];
        if (o == QStringLiteral("--menu-open")) {
            menuOpen = true;
            --i;
            continue;
        }
        if (i + 1 == args.size()) {
            std::fprintf(stderr, "shell_churn: %s needs a value\n", qPrintable(o));
            return 2;
        }
        if (o == QStringLiteral("--package"))
            package = args[i + 1];
        else if (o == QStringLiteral("--favorites"))
            favorites = args[i + 1].toInt();
        else if (o == QStringLiteral("--group"))
            groupSize = args[i + 1].toInt();
        else if (o == QStringLiteral("--rate"))
            rate = args[i + 1].toInt();
        else if (o == QStringLiteral("--opens"))
            opens = std::max(1, args[i + 1].toInt());
        else if (o == QStringLiteral("--exits"))
            exits = std::max(1, args[i + 1].toInt());
        else if (o == QStringLiteral("--idle"))
            idle = args[i + 1].toInt();
        else {
            std::fprintf(stderr, "shell_churn: unknown option %s\n", qPrintable(o));
            return 2;
        }
    }

    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg"));
    SetRegistryFile(registry.toStdString());
    // The package carries its own copy of the registry module; it reads the variable.
    qputenv("QUARVEL_REGISTRY", registry.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    StoreFavorites(favorites, groupSize);
    const QString project = dir.filePath(QStringLiteral("Sample.dpr"));
    {
        QFile file(project);
        file.open(QIODevice::WriteOnly);
        file.write("program Sample;\nbegin\nend.\n");
    }

    AnsweringModal modal;
    ui::SetModal(&modal);
    IdeWindow window;
    window.OpenProject(project);
    window.show();
    QtToolServices services(window);
    PackageLoader loader(services, &modal);
    QString error;
    if (!loader.Load(package, error)) {
        std::fprintf(stderr, "shell_churn: cannot load %s: %s\n", qPrintable(package),
                     qPrintable(error));
        return 1;
    }

    testsupport::ChildProcess writer;
    try {
        writer = testsupport::ChildProcess({QCoreApplication::applicationFilePath().toStdString(),
                                            "--writer", registry.toStdString(),
                                            std::to_string(rate)});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shell_churn: the writer did not start: %s\n", e.what());
        return 1;
    }
    // The writer's saves so far (or its failed ones), one whole line each.
    const auto savesSoFar = [&](bool saved) {
        int count = 0;
        std::istringstream lines(writer.Out());
        for (std::string line; std::getline(lines, line) && !lines.eof();)
            count += line.starts_with("saved") == saved ? 1 : 0;
        return count;
    };
    Wait(1000); // the churn settles in

    // With --menu-open the user holds the Favorites menu open meanwhile.
    QMenu* favoritesMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("FavoriteMenu"));
    if (menuOpen && favoritesMenu)
        favoritesMenu->popup(QPoint(0, 20));
    const double cpuBefore = CpuSeconds();
    const Clock::time_point idleStart = Clock::now();
    const int savesBefore = savesSoFar(true);
    Wait(idle * 1000);
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double cpuShare = 100.0 * (CpuSeconds() - cpuBefore) / idleWall;
    const double writerRate = (savesSoFar(true) - savesBefore) / idleWall;
    if (favoritesMenu)
        favoritesMenu->hide();
    int renamed = 0;
    if (const QMenu* menu = window.menuBar()->findChild<QMenu*>(QStringLiteral("FavoriteMenu")))
        for (const QAction* a : menu->actions())
            renamed += a->text().contains(QStringLiteral("Renamed")) ? 1 : 0;
    std::printf("menu follows the writer: %s\n", renamed ? "yes" : "NO");

    QAction* add = ActionNamed(window.menuBar(), QStringLiteral("AddFavoriteItem"));
    QAction* exitItem = ActionNamed(window.menuBar(), QStringLiteral("FileExitItem"));
    if (!add || !exitItem) {
        std::fprintf(stderr, "shell_churn: the menu has no Add or Exit entry\n");
        return 1;
    }
    std::mt19937 random(22);
    std::uniform_int_distribution<int> gap(150, 450);
    std::vector<double> openTimes, saveTimes;
    for (int i = 0; i < opens; ++i) {
        Clock::time_point finished{};
        const Clock::time_point due = RunAt(gap(random), [&] {
            add->trigger();
            finished = Clock::now();
        });
        openTimes.push_back(Ms(modal.shown - due));
        saveTimes.push_back(Ms(finished - modal.answered));
    }

    std::vector<double> exitTimes;
    for (int i = 0; i < exits; ++i) {
        if (i > 0) {
            window.show();
            if (!loader.Load(package, error)) {
                std::fprintf(stderr, "shell_churn: cannot load %s again: %s\n",
                             qPrintable(package), qPrintable(error));
                return 1;
            }
            Wait(500);
            add = ActionNamed(window.menuBar(), QStringLiteral("AddFavoriteItem")); // a new menu
        }
        {
            const TRegistryLock hold("\\Favorites");
            add->trigger();
        }
        const qsizetype expected = modal.errors.size();
        const Clock::time_point due = RunAt(gap(random), [&] {
            exitItem->trigger();
            loader.Unload();
        });
        exitTimes.push_back(Ms(Clock::now() - due));
        // The failed save's error box was expected; the exit's would not be.
        if (expected > 0 && modal.errors[expected - 1].contains(QStringLiteral("held the lock")))
            modal.errors.removeAt(expected - 1);
    }
    const int failedSaves = savesSoFar(false);
    writer.Kill();
    ui::SetModal(nullptr);

    const Stats open = Of(openTimes), save = Of(saveTimes), exit = Of(exitTimes);
    std::printf("%d favorites, writer asked for %d saves/s and made %.1f/s (%d failed)\n", favorites,
                rate, writerRate, failedSaves);
    std::printf("shell CPU share over %d s of churn: %.1f %%\n", idle, cpuShare);
    std::printf("Add dialog opening (%d): median %.1f ms, worst %.1f ms\n", opens, open.median,
                open.worst);
    std::printf("Add's OK to saved (%d): median %.1f ms, worst %.1f ms\n", opens, save.median,
                save.worst);
    std::printf("File > Exit to unloaded (%d): median %.1f ms, worst %.1f ms\n", exits,
                exit.median, exit.worst);
    for (const QString& e : modal.errors)
        std::printf("error box: %s\n", qPrintable(e));
    return modal.errors.isEmpty() ? 0 : 1;
}
