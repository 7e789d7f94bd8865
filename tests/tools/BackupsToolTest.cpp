// The backups as the favorites tool meets them, each command a real process: every registry
// file has its own, a failed save leaves them as they were, a save clears what killed saves left.
#include "RegFile.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;
using Ran = std::tuple<int, std::string, std::string>; // exit status, standard output, error

Ran Of(const RunResult& r) {
    return {r.status, r.out, r.err};
}

class BackupsTool : public ::testing::Test {
protected:
    void SetUp() override {
        cfg = testsupport::FreshTestDir("backups_tool_") / "cfg";
        fs::create_directories(cfg);
    }
    void TearDown() override { fs::remove_all(cfg.parent_path()); }
    // The tool on a registry file (a name in cfg, or a whole path).
    RunResult On(const fs::path& registry, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--registry", (cfg / registry).string()});
        return testsupport::RunTool(args);
    }
    void Add(const std::string& alias, const fs::path& registry = "one.reg") const {
        const RunResult r = On(registry, {"add", "--alias", alias, cfg.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    fs::path cfg;
};

TEST_F(BackupsTool, AFailedSaveLeavesTheBackupsAsTheyWere) {
    for (const char* alias : {"a", "b", "c"})
        Add(alias);
    // Another key makes the registry file far larger than a backup: under the file size limit
    // below its save fails where a backup's succeeds.
    TRegDocument document = LoadRegFile((cfg / "one.reg").string());
    const TRegValue big{"Big", TRegValueKind::Binary, "", 0, 0, std::vector<std::uint8_t>(65536)};
    document.SetValue("HKEY_CURRENT_USER\\Other", big);
    SaveRegFile((cfg / "one.reg").string(), document);
    const auto files = [&] {
        std::map<fs::path, std::string> all{{"registry", testsupport::ReadFileText(cfg / "one.reg")}};
        for (const auto& entry : fs::directory_iterator(cfg / "backups" / "one.reg"))
            all[entry.path()] = testsupport::ReadFileText(entry.path());
        return all;
    };
    const auto before = files();
    ASSERT_EQ(before.size(), 3u);
    // A shell sets the limit, and the tool takes its place.
    const std::vector<std::string> limited = {
        "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" \"$@\"",
        testsupport::FavoritesProgram(), "--registry", (cfg / "one.reg").string(), "add",
        cfg.string()};
    for (int i = 0; i < 20; ++i) {
        const RunResult r = testsupport::RunProgram(limited, testsupport::ToolOptions("", {}));
        ASSERT_EQ(r.status, 1) << r.err;
        // The registry file's save failed, not a backup's.
        EXPECT_NE(r.err.find('"' + (cfg / "one.reg").string() + '"'), std::string::npos) << r.err;
    }
    EXPECT_TRUE(files() == before);
}

TEST_F(BackupsTool, EachRegistryFileSeesOnlyItsOwnBackups) {
    Add("a");
    Add("b");
    const std::string ones = On("one.reg", {"backups"}).out, twos = "backups/two.reg";
    ASSERT_EQ(std::count(ones.begin(), ones.end(), '\n'), 1) << ones;
    EXPECT_EQ(Of(On("two.reg", {"backups"})),
              Ran(0, "no backups in " + (cfg / twos).string() + "\n", ""));
    const std::string none = "favorites: restore: there is no backup 1 (0 in " +
                             (cfg / twos).string() + ")";
    EXPECT_EQ(Of(On("two.reg", {"restore"})), Ran(1, "", none + "\n"));
    EXPECT_FALSE(fs::exists(cfg / "two.reg"));

    // Every spelling of one.reg finds its backups.
    fs::create_symlink("one.reg", cfg / "link.reg");
    fs::create_directory_symlink(cfg, cfg / "alias");
    fs::create_directory(cfg / "sub");
    for (const char* spelling : {"link.reg", "sub/../one.reg", "alias/one.reg"})
        EXPECT_EQ(Of(On(spelling, {"backups"})), Ran(0, ones, "")) << spelling;

    // One from before backups were per registry file: listed for every file of the folder,
    // put back only when named.
    const fs::path old = cfg / "backups" / "Favorites-20240101-120000-000.reg";
    fs::copy_file(ones.substr(ones.rfind("  ") + 2, ones.size() - ones.rfind("  ") - 3), old);
    const std::string listed = "older backups, of any registry file in this folder (restore "
                               "old-N):\nold-1  2024-01-01 12:00:00.000 UTC  1 favorites, 0 "
                               "groups  " + old.string() + "\n";
    EXPECT_EQ(Of(On("two.reg", {"backups"})),
              Ran(0, "no backups in " + (cfg / twos).string() + "\n" + listed, ""));
    EXPECT_EQ(Of(On("one.reg", {"backups"})), Ran(0, ones + listed, ""));
    EXPECT_EQ(Of(On("two.reg", {"restore"})),
              Ran(1, "", none + "; older backups: old-1 to old-1\n"));
    ASSERT_EQ(On("two.reg", {"restore", "old-1"}).status, 0);
    const std::string list = On("one.reg", {"list"}).out; // the old one holds the first add
    EXPECT_EQ(Of(On("two.reg", {"list"})), Ran(0, list.substr(0, list.find('\n') + 1), ""));
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(BackupsTool, ASaveRemovesWhatKilledSavesLeftAmongItsOwnBackupsOnly) {
    Add("a");
    Add("b");
    const fs::path own = cfg / "backups" / "one.reg", other = cfg / "backups" / "two.reg";
    fs::create_directories(other);
    const std::string backup = "Favorites-000001-20260310-120000-000-0123abcd.reg";
    const std::pair<fs::path, bool> planted[] = { // file, removed
        {own / (backup + ".4242.7.tmp"), true},
        {own / "Favorites-20240101-120000-000.reg.4242.8.tmp", true}, // named by time alone
        {own / (backup + ".4242.tmp"), false}, // near misses of a backup save's naming
        {own / (backup + ".42x.7.tmp"), false},
        {own / (backup + ".4242.7.tmp.keep"), false},
        {own / "notes.reg.4242.7.tmp", false},
        {other / (backup + ".4242.7.tmp"), false}, // another registry file's save may be writing
        // In the shared folder only what no running save can still be writing.
        {cfg / "backups" / "Favorites-20240101-120000-000.reg.77.1.tmp", true},
        {cfg / "backups" / "Favorites-20240101-120000-000.reg.77.2.tmp", false},
    };
    for (const auto& [file, removed] : planted)
        std::ofstream(file) << "partial";
    fs::last_write_time(planted[7].first, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const std::string listed = On("one.reg", {"backups"}).out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed; // none is a backup

    Add("c");
    for (const auto& [file, removed] : planted)
        EXPECT_EQ(fs::exists(file), !removed) << file;
}

} // namespace

#endif
