// Building the Favorites menu for large collections: against a host that does nothing (the
// add-in's own cost) and against the shell's real Qt menus; and the Add command around it:
// the search of a group's folder and the addition after the dialog's OK.
#include "AddToFav.h"
#include "Favorite.h"
#include "IdeWindow.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Does nothing as a menu item, so only the expert's own work is timed. Each inserted child is a
// fresh NullMenuItem, so a menu of any depth can be built. Counts, indexes and names come back as
// zero or empty, and looking up a child gives nullptr.
class NullMenuItem : public TIMenuItemIntf {
public:
    std::unique_ptr<TIMenuItemIntf> MenuInsertItem(int, const std::string&, const std::string&,
                                                   const std::string&, int, int, int, int,
                                                   TIMenuClickEvent) override {
        return std::make_unique<NullMenuItem>();
    }
    int MenuGetIndex() override { return 0; }
    int MenuGetItemCount() override { return 0; }
    std::unique_ptr<TIMenuItemIntf> MenuGetItem(int) override { return nullptr; }
    std::string MenuGetName() override { return {}; }
    std::string MenuGetCaption() override { return {}; }
    bool MenuDestroyItem() override { return true; }
};

// Both the item list and any item looked up by name come back as a new null item, so every lookup
// the expert makes finds a parent that takes inserts.
class NullMainMenu : public TIMainMenuIntf {
public:
    std::unique_ptr<TIMenuItemIntf> MainMenuGetItems() override {
        return std::make_unique<NullMenuItem>();
    }
    std::unique_ptr<TIMenuItemIntf> MainMenuFindItem(const std::string&) override {
        return std::make_unique<NullMenuItem>();
    }
};

// Its main menu is a NullMainMenu. It reports no project or current file and no file as open, and
// opening anything reports success without doing anything.
class NullHost : public TIToolServices {
public:
    std::unique_ptr<TIMainMenuIntf> HostGetMainMenu() override {
        return std::make_unique<NullMainMenu>();
    }
    std::string HostGetProjectName() override { return {}; }
    std::string HostGetCurrentFile() override { return {}; }
    bool HostIsFileOpen(const std::string&) override { return false; }
    bool HostOpenProject(const std::string&) override { return true; }
    bool HostOpenFile(const std::string&) override { return true; }
};

// Joins the six fields with '|' in this order: parent, position, type, id, path, alias. Parent and
// position go through IntToStrLen with lengths 9 and 3.
std::string Record(int parent, int position, int type, int id, const std::string& path,
                   const std::string& alias) {
    return IntToStrLen(parent, 9) + "|" + IntToStrLen(position, 3) + "|" + std::to_string(type) +
           "|" + std::to_string(id) + "|" + path + "|" + alias;
}

// `favorites` favorites in favorites / 20 groups nested as a tree of four branches per group
// (500 groups about five levels deep for 10,000), each group with 20 favorites of all kinds.
TStringList Collection(int favorites) {
    // At least one group, so the modulo below never divides by zero. For example, 10 favorites
    // give one group. Group ids run from 1 to groups and favorite ids from groups + 1, so they
    // never collide. With 10,000 favorites, the groups are 1..500 and the favorites 501..10500.
    const int groups = std::max(1, favorites / 20);
    std::vector<std::vector<std::string>> children(groups + 1); // by parent id (0: root)
    // Keeps the next free position under each parent, so siblings are numbered 0, 1, 2 and so on,
    // favorites first and then the subgroups.
    std::vector<int> nextPosition(groups + 1, 0);
    std::vector<std::string> records;
    for (int i = 0; i < favorites; ++i) {
        // Favorites go round-robin over the groups, and the type steps up once per full round.
        // With 500 groups, i = 0..499 are type 0 and 500..999 are type 1, so each group gets 4
        // favorites of each of the 5 types. Type 3 gets an empty alias.
        const int parent = 1 + i % groups;
        const int type = (i / groups) % 5;
        records.push_back(Record(parent, nextPosition[parent]++, type, groups + 1 + i,
                                 "/home/user/projects/p" + std::to_string(i) + "/File.pas",
                                 type == 3 ? "" : "Favorite " + std::to_string(i)));
    }
    for (int g = 0; g < groups; ++g) {
        // Group g has id g + 1 and hangs under the group with id 1 + (g - 1) / 4. So g = 1..4 go
        // under id 1 and g = 5..8 under id 2, giving four branches per group. Group 0 sits at the
        // root.
        const int parent = g == 0 ? 0 : 1 + (g - 1) / 4;
        records.push_back(Record(parent, nextPosition[parent]++, fitGroup, g + 1, "",
                                 "Group " + std::to_string(g)));
    }
    return TStringList(std::move(records));
}

// The expert bound to a host, over an empty private registry, then given the collection.
class MenuSetup {
public:
    // The registry is pointed into the temporary folder and the host is bound before the expert is
    // made, so the expert starts on an empty store with the host in place.
    MenuSetup(TIToolServices& services, int favorites) {
        SetRegistryFile(dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg")).toStdString());
        TPackageHost host;
        host.toolServices = &services;
        BindPackageHost(&host);
        expert = std::make_unique<TFavoriteExpert>();
        expert->FavoriteItems().SetItems(Collection(favorites));
        expert->FavoriteItems().Items().Sort();
    }
    // Undoes the constructor in reverse order. The menu and the items go while the host is still
    // bound, then the expert, then the binding and the registry file.
    ~MenuSetup() {
        expert->DestroyFavoriteMenu();
        expert->FavoriteItems().SetItems(TStringList());
        expert.reset();
        BindPackageHost(nullptr);
        SetRegistryFile("");
    }

    // Kept as a member so the registry file's folder lives as long as the expert.
    QTemporaryDir dir;
    std::unique_ptr<TFavoriteExpert> expert;
};

void BM_CreateFavoriteMenu_NullHost(benchmark::State& state) {
    NullHost host;
    MenuSetup setup(host, static_cast<int>(state.range(0)));
    for (auto _ : state)
        setup.expert->CreateFavoriteMenu();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateFavoriteMenu_NullHost)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_CreateFavoriteMenu_QtMenus(benchmark::State& state) {
    IdeWindow window;
    QtToolServices services(window);
    MenuSetup setup(services, static_cast<int>(state.range(0)));
    // The menu is destroyed before the loop and after each build, outside the timing, so every
    // timed build starts with no Favorites menu.
    setup.expert->DestroyFavoriteMenu();
    for (auto _ : state) {
        setup.expert->CreateFavoriteMenu();
        state.PauseTiming();
        setup.expert->DestroyFavoriteMenu();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateFavoriteMenu_QtMenus)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A folder of 10,000 files of which 2,500 are projects, groups, packages and units.
void BM_GetFolderFilesAndSort(benchmark::State& state) {
    QTemporaryDir dir;
    const char* const kinds[] = {".bpg", ".dpr", ".dpk", ".pas", ".txt", ".txt", ".txt",
                                 ".txt", ".txt", ".txt", ".txt", ".txt", ".txt", ".txt",
                                 ".txt", ".txt"};
    for (int i = 0; i < 10000; ++i) {
        // 7919 and 10000 share no factor, so File0..File9999 each appear exactly once. The files
        // are also created in an order unlike their name order.
        QFile file(QDir(dir.path()).filePath(QStringLiteral("File%1").arg((i * 7919) % 10000) +
                                             QString::fromLatin1(kinds[i % 16])));
        // Opening for writing creates an empty file. QFile closes it when it goes out of scope.
        file.open(QIODevice::WriteOnly);
    }
    const std::string folder = dir.path().toStdString();
    TStringList files;
    for (auto _ : state) {
        GetFolderFiles(folder, 0, files);
        SortFileNames(files);
    }
    // Reports the count left by the last iteration.
    state.counters["files"] = files.Count();
}
BENCHMARK(BM_GetFolderFilesAndSort)->Unit(benchmark::kMillisecond);

// After the Add dialog's OK: the request goes into 10,000 favorites and the Qt menu is built
// again.
void BM_AddFavorites_QtMenus(benchmark::State& state) {
    IdeWindow window;
    QtToolServices services(window);
    MenuSetup setup(services, static_cast<int>(state.range(0)));
    setup.expert->DestroyFavoriteMenu();
    // One menu is built before timing. The collection is never reset, so each iteration adds its
    // favorite to a list one larger than the last.
    setup.expert->CreateFavoriteMenu();
    for (auto _ : state) {
        state.PauseTiming();
        const TAddRequest request{fitUnit, "New unit", "/home/user/projects/new/Unit.pas", {}};
        state.ResumeTiming();
        setup.expert->AddFavorites(request);
    }
}
BENCHMARK(BM_AddFavorites_QtMenus)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
