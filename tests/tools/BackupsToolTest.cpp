// The backups as the favorites tool meets them, each command a real process: every registry
// file has its own, a failed save leaves them as they were, a save clears what killed saves left.
#include "RegFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using Ran = std::pair<int, std::string>; // exit status, all it printed

// Runs the tool through the shell, after `first` (a ulimit, say).
Ran Tool(const std::string& args, const std::string& first = "") {
    std::FILE* p = ::popen((first + "exec " FAVORITES_EXE " " + args + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class BackupsTool : public ::testing::Test {
protected:
    void SetUp() override {
        cfg = testsupport::FreshTestDir("backups_tool_") / "cfg";
        fs::create_directories(cfg);
    }
    void TearDown() override { fs::remove_all(cfg.parent_path()); }
    // The tool on a registry file (a name in cfg, or a whole path).
    Ran On(const fs::path& registry, const std::string& args, const std::string& first = "") const {
        return Tool("--registry " + (cfg / registry).string() + " " + args, first);
    }
    void Add(const std::string& alias, const fs::path& registry = "one.reg") const {
        const Ran r = On(registry, "add --alias " + alias + " " + cfg.string());
        ASSERT_EQ(r.first, 0) << r.second;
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
    for (int i = 0; i < 20; ++i) {
        const Ran r = On("one.reg", "add " + cfg.string(), "trap '' XFSZ; ulimit -f 200; ");
        ASSERT_EQ(r.first, 1) << r.second;
        // The registry file's save failed, not a backup's.
        EXPECT_NE(r.second.find('"' + (cfg / "one.reg").string() + '"'), std::string::npos)
            << r.second;
    }
    EXPECT_TRUE(files() == before);
}

TEST_F(BackupsTool, EachRegistryFileSeesOnlyItsOwnBackups) {
    Add("a");
    Add("b");
    const std::string ones = On("one.reg", "backups").second, twos = "backups/two.reg";
    ASSERT_EQ(std::count(ones.begin(), ones.end(), '\n'), 1) << ones;
    EXPECT_EQ(On("two.reg", "backups").second, "no backups in " + (cfg / twos).string() + "\n");
    const std::string none = "favorites: restore: there is no backup 1 (0 in " +
                             (cfg / twos).string() + ")";
    EXPECT_EQ(On("two.reg", "restore"), Ran(1, none + "\n"));
    EXPECT_FALSE(fs::exists(cfg / "two.reg"));

    // Every spelling of one.reg finds its backups.
    fs::create_symlink("one.reg", cfg / "link.reg");
    fs::create_directory_symlink(cfg, cfg / "alias");
    fs::create_directory(cfg / "sub");
    for (const char* spelling : {"link.reg", "sub/../one.reg", "alias/one.reg"})
        EXPECT_EQ(On(spelling, "backups").second, ones) << spelling;

    // One from before backups were per registry file: listed for every file of the folder,
    // put back only when named.
    const fs::path old = cfg / "backups" / "Favorites-20240101-120000-000.reg";
    fs::copy_file(ones.substr(ones.rfind("  ") + 2, ones.size() - ones.rfind("  ") - 3), old);
    const std::string listed = "older backups, of any registry file in this folder (restore "
                               "old-N):\nold-1  2024-01-01 12:00:00.000 UTC  1 favorites, 0 "
                               "groups  " + old.string() + "\n";
    EXPECT_EQ(On("two.reg", "backups").second, "no backups in " + (cfg / twos).string() + "\n" + listed);
    EXPECT_EQ(On("one.reg", "backups").second, ones + listed);
    EXPECT_EQ(On("two.reg", "restore"), Ran(1, none + "; older backups: old-1 to old-1\n"));
    ASSERT_EQ(On("two.reg", "restore old-1").first, 0);
    const std::string list = On("one.reg", "list").second; // the old one holds the first add
    EXPECT_EQ(On("two.reg", "list").second, list.substr(0, list.find('\n') + 1));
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
    const std::string listed = On("one.reg", "backups").second;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed; // none is a backup

    Add("c");
    for (const auto& [file, removed] : planted)
        EXPECT_EQ(fs::exists(file), !removed) << file;
}

} // namespace

#endif
