// How long a favorite added on one machine takes to reach the open IDE of another when
// Syncthing shares their registry files: two Syncthing instances on the loopback (the harness
// of tests/sync, watcher delay 1 s), the IDE shell of machine B in this process (its main
// window and the Favorites expert on B's registry file), and ADDS runs of `favorites add` on
// machine A. For each, the time from the start of the command to the moment B's Favorites menu
// shows the new entry; prints the median and the worst. Usage: sync_latency [ADDS] (default 10).
#include "BenchMenu.h"
#include "Registry.h"
#include "SyncthingPair.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs `favorites add` on the machine; false (after saying why) when it fails.
bool AddOn(const synctest::Machine& m, const synctest::fs::path& root, const std::string& alias) {
    const synctest::fs::path file = root / (alias + ".pas");
    std::ofstream(file).flush();
    const testsupport::RunResult r = testsupport::RunProgram(
        {FAVORITES_EXE, "--registry", m.registry.string(), "add", "--alias", alias, file.string()},
        {.env = m.Env(), .output = root / "tool"}, std::chrono::seconds(60));
    if (r.status != 0)
        std::fprintf(stderr, "favorites add on %s failed: %s\n", m.name.c_str(), r.err.c_str());
    return r.status == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int adds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (synctest::SyncthingProgram().empty()) {
        std::fprintf(stderr, "syncthing is not installed\n");
        return 1;
    }
    char folder[] = "/tmp/quendle-sync-latency-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const synctest::fs::path root = folder;
    std::vector<double> latencies;
    int result = 0;
    try {
        synctest::SyncthingPair pair(root, FAVORITES_EXE);
        pair.Start();
        if (!AddOn(pair.A(), root, "First"))
            throw std::runtime_error("cannot store the first favorite");
        pair.WaitSameItems();

        // This process is machine B's IDE shell.
        for (const auto& [name, value] : pair.B().Env()) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        SetRegistryFile(pair.B().registry.string());
        QApplication app(argc, argv);
        bench::OpenIde ide;

        for (int i = 1; i <= adds && result == 0; ++i) {
            const std::string alias = "Added " + std::to_string(i);
            const Clock::time_point start = Clock::now();
            if (!AddOn(pair.A(), root, alias)) {
                result = 1;
                break;
            }
            if (!bench::WaitForMenu(ide.window.menuBar(), QString::fromStdString(alias), 30000)) {
                std::fprintf(stderr, "add %d never reached B's menu\n", i);
                result = 1;
                break;
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // Each add starts from machines at rest.
            pair.WaitInSync();
        }
        ide.expert.reset(); // unloads, and may save, while the registry file is still set
        SetRegistryFile("");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    synctest::fs::remove_all(root);
    if (result != 0 || latencies.empty())
        return 1;

    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%zu adds on machine A to machine B's open IDE menu through Syncthing (watcher "
                "delay 1 s): median %.0f ms, best %.0f ms, worst %.0f ms\n",
                sorted.size(), sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
