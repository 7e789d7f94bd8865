// The backups as the favorites tool meets them, run as real processes: each registry file has
// its own, a failed save leaves them as they were, and a save clears what killed saves left.
#include "RegFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the tool; with a file size limit, every write beyond it fails (as on a full disk).
Ran Tool(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
    static int count = 0;
    const fs::path io = fs::path(::testing::TempDir()) /
                        ("backups_tool_io_" + std::to_string(::getpid()) + "_" +
                         std::to_string(count++));
    fs::create_directories(io);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, fd] : {std::pair{"out", 1}, std::pair{"err", 2}}) {
            const int f = ::open((io / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (f < 0 || ::dup2(f, fd) < 0)
                ::_exit(127);
        }
        if (fileLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
            const rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::unsetenv("QUARVEL_REGISTRY");
        std::vector<char*> argv{const_cast<char*>(FAVORITES_EXE)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(FAVORITES_EXE, argv.data());
        ::_exit(127);
    }
    Ran r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = testsupport::ReadFileText(io / "out");
    r.err = testsupport::ReadFileText(io / "err");
    fs::remove_all(io);
    return r;
}

// Every file of the folder, with a hash of what it holds.
std::map<std::string, std::size_t> Files(const fs::path& folder) {
    std::map<std::string, std::size_t> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files[it->path().filename().string()] =
            std::hash<std::string>()(testsupport::ReadFileText(it->path()));
    return files;
}

class BackupsTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTestDir("backups_tool_");
        cfg = dir / "cfg";
        fs::create_directories(cfg);
        for (const char* name : {"a.pas", "b.pas", "c.pas"})
            std::ofstream(dir / name) << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The tool on the registry file `registry` in cfg (or a path of its own).
    Ran On(const std::string& registry, std::vector<std::string> args,
           rlim_t fileLimit = RLIM_INFINITY) const {
        const std::string file = registry.find('/') == std::string::npos
                                     ? (cfg / registry).string()
                                     : registry;
        args.insert(args.begin(), {"--registry", file});
        return Tool(args, fileLimit);
    }
    void Add(const std::string& registry, const std::string& name) const {
        const Ran r = On(registry, {"add", (dir / name).string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    fs::path dir, cfg;
};

TEST_F(BackupsTool, AFailedSaveLeavesTheBackupsAsTheyWere) {
    Add("one.reg", "a.pas");
    Add("one.reg", "b.pas");
    Add("one.reg", "c.pas");
    // Another key makes the registry file far larger than a backup of the favorites: its
    // save fails below where a backup's succeeds.
    TRegDocument document = LoadRegFile((cfg / "one.reg").string());
    TRegValue big;
    big.Name = "Big";
    big.Kind = TRegValueKind::Binary;
    big.Data.assign(64 * 1024, 0x5a);
    document.SetValue("HKEY_CURRENT_USER\\Other", big);
    SaveRegFile((cfg / "one.reg").string(), document);

    const fs::path backups = cfg / "backups" / "one.reg";
    const auto before = Files(backups);
    ASSERT_EQ(before.size(), 2u);
    const std::string stored = testsupport::ReadFileText(cfg / "one.reg");
    for (int i = 0; i < 20; ++i) {
        const Ran r = On("one.reg", {"add", "--alias", "try " + std::to_string(i),
                                     (dir / "a.pas").string()},
                         100 * 1024);
        ASSERT_EQ(r.status, 1) << r.out;
        // The registry file's save failed, not a backup's.
        EXPECT_NE(r.err.find("\"" + (cfg / "one.reg").string() + "\""), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(testsupport::ReadFileText(cfg / "one.reg"), stored);
    EXPECT_EQ(Files(backups), before);
}

TEST_F(BackupsTool, EachRegistryFileSeesOnlyItsOwnBackups) {
    Add("one.reg", "a.pas");
    Add("one.reg", "b.pas");
    const Ran ones = On("one.reg", {"backups"});
    ASSERT_EQ(ones.status, 0) << ones.err;
    ASSERT_EQ(std::count(ones.out.begin(), ones.out.end(), '\n'), 1) << ones.out;

    const std::string twosFolder = (cfg / "backups" / "two.reg").string();
    EXPECT_EQ(On("two.reg", {"backups"}).out, "no backups in " + twosFolder + "\n");
    const Ran refused = On("two.reg", {"restore"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "favorites: restore: there is no backup 1 (0 in " + twosFolder + ")\n");
    EXPECT_FALSE(fs::exists(cfg / "two.reg"));

    // Every spelling of one.reg finds its backups.
    fs::create_directories(dir / "sub");
    fs::create_symlink("one.reg", cfg / "link.reg");
    fs::create_directory_symlink(cfg, dir / "alias");
    for (const fs::path& spelling : {cfg / "link.reg", dir / "sub" / ".." / "cfg" / "one.reg",
                                     dir / "alias" / "one.reg"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(On(spelling.string(), {"backups"}).out, ones.out);
    }

    // A backup from before backups were per registry file: listed for every file of the
    // folder, put back only when named.
    TRegDocument old;
    old.AddKey("HKEY_CURRENT_USER\\Favorites");
    TRegValue items;
    items.Name = "Items";
    items.Kind = TRegValueKind::Binary;
    const TRegDocument oneDoc = LoadRegFile((cfg / "one.reg").string());
    items.Data = oneDoc.FindValue("HKEY_CURRENT_USER\\Favorites", "Items")->Data;
    old.SetValue("HKEY_CURRENT_USER\\Favorites", items);
    const fs::path oldFile = cfg / "backups" / "Favorites-20240101-120000-000.reg";
    SaveRegFile(oldFile.string(), old);
    const std::string oldRow = "older backups, of any registry file in this folder (restore "
                               "old-N):\nold-1  2024-01-01 12:00:00.000 UTC  2 favorites, 0 "
                               "groups  " +
                               oldFile.string() + "\n";
    EXPECT_EQ(On("two.reg", {"backups"}).out, "no backups in " + twosFolder + "\n" + oldRow);
    EXPECT_EQ(On("one.reg", {"backups"}).out, ones.out + oldRow);
    EXPECT_EQ(On("two.reg", {"restore"}).err,
              "favorites: restore: there is no backup 1 (0 in " + twosFolder +
                  "); older backups: old-1 to old-1\n");
    const Ran restored = On("two.reg", {"restore", "old-1"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(On("two.reg", {"list"}).out, On("one.reg", {"list"}).out);
    EXPECT_TRUE(fs::exists(oldFile));
    EXPECT_EQ(On("two.reg", {"restore", "old-2"}).err,
              "favorites: restore: there is no backup old-2 (1 in " + (cfg / "backups").string() +
                  ")\n");
}

TEST_F(BackupsTool, ASaveRemovesWhatKilledSavesLeftAmongItsOwnBackupsOnly) {
    Add("one.reg", "a.pas");
    Add("one.reg", "b.pas");
    const fs::path own = cfg / "backups" / "one.reg", other = cfg / "backups" / "two.reg",
                   shared = cfg / "backups";
    fs::create_directories(other);
    const std::string backup = "Favorites-000001-20260310-120000-000.reg";
    struct Planted {
        fs::path file;
        bool removed;
    };
    const Planted planted[] = {
        {own / (backup + ".4242.7.tmp"), true},
        {own / "Favorites-20240101-120000-000.reg.4242.8.tmp", true}, // named by time alone
        // Near misses: not of a backup save's naming.
        {own / (backup + ".4242.tmp"), false},
        {own / (backup + ".42x.7.tmp"), false},
        {own / (backup + ".4242.7.tmp.keep"), false},
        {own / "Favorites-000001-20260310-120000-000.4242.7.tmp", false},
        {own / "notes.reg.4242.7.tmp", false},
        // Another registry file's save may be writing it.
        {other / (backup + ".4242.7.tmp"), false},
        // The shared folder's: only what no running save can still be writing.
        {shared / "Favorites-20240101-120000-000.reg.77.1.tmp", true},
        {shared / "Favorites-20240101-120000-000.reg.77.2.tmp", false},
    };
    for (const Planted& p : planted)
        std::ofstream(p.file) << "partial";
    fs::last_write_time(planted[8].file,
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto listed = On("one.reg", {"backups"}).out;

    Add("one.reg", "c.pas");
    for (const Planted& p : planted)
        EXPECT_EQ(fs::exists(p.file), !p.removed) << p.file;
    // A temporary is never taken for a backup.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
}

} // namespace

#endif
