// How fast an open IDE follows another process's save: the expert over the shell's real Qt
// menus, a collection of FAVORITES favorites, and CHANGES renames of a top-level favorite by
// separate `favorites rename` processes. For each, the time from the save (the registry file's
// modification time) to the moment the Favorites menu shows the new alias; prints the median
// and the worst. Usage: follow_latency [FAVORITES [CHANGES]] (defaults 1000 and 50).
#include "BenchMenu.h"
#include "ChildProcess.h"
#include "Registry.h"
#include "RegistryWatcher.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

std::string Record(int parent, int position, int type, int id, const std::string& path,
                   const std::string& alias) {
    return IntToStrLen(parent, 9) + "|" + IntToStrLen(position, 3) + "|" + std::to_string(type) +
           "|" + std::to_string(id) + "|" + path + "|" + alias;
}

// When the file was last written, on the system clock.
Clock::time_point Modified(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int favorites = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
    const int changes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    QTemporaryDir dir;
    const std::string registry = dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg")).toStdString();
    SetRegistryFile(registry);
    {
        TFavoriteItems items;
        std::vector<std::string> records;
        records.push_back(Record(0, 0, fitProject, 1, "/home/ann/projects/Sample.dpr", "Sample"));
        records.push_back(Record(0, 1, fitGroup, 2, "", "Group"));
        for (int i = 3; i <= favorites; ++i)
            records.push_back(Record(2, i - 3, fitUnit, i,
                                     "/home/ann/projects/Unit" + std::to_string(i) + ".pas",
                                     "Unit " + std::to_string(i)));
        items.SetItems(TStringList(std::move(records)));
        items.SetLastID(favorites);
        items.SaveToReg();
    }

    bench::OpenIde ide;

    std::vector<double> latencies;
    for (int i = 1; i <= changes; ++i) {
        const QString alias = QStringLiteral("alias %1").arg(i);
        const testsupport::RunResult tool = testsupport::RunProgram(
            {FAVORITES_EXE, "--registry", registry, "rename", "1", alias.toStdString()}, {},
            std::chrono::seconds(30));
        if (tool.status != 0) {
            std::fprintf(stderr, "favorites rename failed: %s\n", tool.err.c_str());
            return 1;
        }
        const Clock::time_point saved = Modified(registry);
        if (!bench::WaitForMenu(ide.window.menuBar(), alias, 10000)) {
            std::fprintf(stderr, "change %d never reached the menu\n", i);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
        // Lets the rest of that save's notifications pass, so that each change is its own burst.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(300);
        while (pause.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ide.expert.reset(); // unloads, and may save, while the registry file is still set
    SetRegistryFile("");

    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d changes over %d favorites, save to menu rebuilt: median %.1f ms, best %.1f ms, "
                "worst %.1f ms (gathering delay %lld ms)\n",
                changes, favorites, sorted[sorted.size() / 2], sorted.front(), sorted.back(),
                static_cast<long long>(ui::RegistryWatcher::DefaultDelay.count()));
    return 0;
}
