// favorites sync as the user meets it, each command a real process: the .stignore init writes
// beside the registry file, a conflict copy folded in, and init and status against a real
// Syncthing on loopback.
#include "SyncthingApi.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ExpectRefused;
using Result = testsupport::RunResult;
using namespace std::chrono_literals;

class SyncTool : public ::testing::Test {
protected:
    void SetUp() override { dir = fs::canonical(testsupport::FreshTestDir("tool_sync_")); }
    void TearDown() override { fs::remove_all(dir); }
    // The tool on a registry file, in a home of the test's own where no Syncthing is found.
    Result Fav(const fs::path& registry, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--registry", registry.string()});
        return testsupport::RunTool(args, "",
                                    {{"STHOMEDIR", std::nullopt},
                                     {"XDG_CONFIG_HOME", std::nullopt},
                                     {"XDG_STATE_HOME", std::nullopt},
                                     {"HOME", dir.string()}},
                                    30s);
    }
    fs::path dir;
};

const std::string Begin = "// >>> favorites sync init: H.reg\n";
const std::string End = "// <<< favorites sync init: H.reg\n";
const std::string Block = Begin +
                          "// Rewritten by each run of favorites sync init; your own lines go "
                          "before or after.\n!/H.reg\n!/H.sync-conflict-*.reg\n(?d)/H.reg.lock\n"
                          "(?d)/H.reg.*.tmp\n/backups\n" +
                          End;

TEST_F(SyncTool, InitWritesItsBlockAndKeepsTheUsersLines) {
    const std::string other = "// >>> favorites sync init: other.reg\n!/other.reg\n"
                              "// <<< favorites sync init: other.reg\n";
    const std::string crlf =
        Begin.substr(0, Begin.size() - 1) + "\r\n/old\r\n" + End.substr(0, End.size() - 1) + "\r\n";
    const struct {
        std::optional<std::string> before; // nothing: no .stignore
        std::string after;                 // empty: refused, .stignore left as it was
    } cases[] = {
        {std::nullopt, Block},
        {"*.bak\n// mine\n#include more\n", Block + "*.bak\n// mine\n#include more\n"},
        {"a\n" + Begin + "/old\n" + End + "b", "a\n" + Block + "b"},
        {"x\r\n" + crlf + "y\r\n", "x\r\n" + Block + "y\r\n"},
        {other, Block + other},
        {"a\n" + Begin + "/old\n", ""},
        {Begin + End + Begin + End, ""},
        {End + "a\n" + Begin, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.before.value_or("(no .stignore)"));
        const fs::path folder = dir / ("case" + std::to_string(i));
        fs::create_directories(folder);
        if (c.before)
            std::ofstream(folder / ".stignore", std::ios::binary) << *c.before;
        const Result first = Fav(folder / "H.reg", {"sync", "init"});
        if (c.after.empty()) {
            ExpectRefused(first, "mend them by hand");
            EXPECT_EQ(testsupport::ReadFileText(folder / ".stignore"), *c.before);
            continue;
        }
        EXPECT_EQ(first.status, 0) << first.out << first.err;
        EXPECT_NE(first.out.find("QUARVEL_REGISTRY=" + (folder / "H.reg").string()),
                  std::string::npos)
            << first.out;
        const Result again = Fav(folder / "H.reg", {"sync", "init"});
        EXPECT_EQ(again.out.rfind("Unchanged: ", 0), 0u) << again.out;
        EXPECT_EQ(testsupport::ReadFileText(folder / ".stignore"), c.after);
        // Nothing else is written: no registry file, no temporary file left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // Through a link the target's folder is shared; the name's glob characters match only
    // themselves.
    fs::create_directories(dir / "target");
    fs::create_symlink(dir / "target" / "f[1].reg", dir / "link.reg");
    ASSERT_EQ(Fav(dir / "link.reg", {"sync", "init"}).status, 0);
    EXPECT_NE(testsupport::ReadFileText(dir / "target" / ".stignore")
                  .find("\n!/f\\[1\\].reg\n!/f\\[1\\].sync-conflict-*.reg\n"),
              std::string::npos);
}

// The copy that status reports is folded in: --dry-run moves nothing; fold merges the other
// machine's favorite and moves the copy among the backups.
TEST_F(SyncTool, FoldMergesTheCopyThatStatusReports) {
    const fs::path file = dir / "shared" / "H.reg", other = dir / "H.reg";
    const fs::path copy = dir / "shared" / "H.sync-conflict-20240101-101010-ABCDEFG.reg";
    ASSERT_EQ(Fav(file, {"add", "--alias", "Both", dir.string()}).status, 0);
    ASSERT_EQ(Fav(file, {"sync", "init"}).status, 0);
    fs::copy_file(file, other); // the other machine's, from the same version
    for (const auto& [registry, alias] : {std::pair{other, "There"}, {file, "Here"}})
        ASSERT_EQ(Fav(registry, {"add", "--alias", alias, dir.string()}).status, 0);
    fs::rename(other, copy);

    const Result waiting = Fav(file, {"sync", "status"});
    EXPECT_EQ(waiting.status, 1);
    EXPECT_NE(waiting.out.find("\n  " + copy.filename().string() + "\n"), std::string::npos)
        << waiting.out;
    const std::string before = testsupport::ReadFileText(file);
    const Result dry = Fav(file, {"sync", "fold", "--dry-run"});
    EXPECT_EQ(dry.out.rfind("Would fold \"" + copy.filename().string() + "\"", 0), 0u) << dry.out;
    EXPECT_EQ(testsupport::ReadFileText(file), before);
    const Result fold = Fav(file, {"sync", "fold"});
    EXPECT_EQ(fold.status, 0) << fold.out << fold.err;
    EXPECT_FALSE(fs::exists(copy));
    const std::string list = Fav(file, {"list"}).out;
    for (const char* alias : {"\"Both\"", "\"Here\"", "\"There\""})
        EXPECT_NE(list.find(alias), std::string::npos) << alias << list;
    EXPECT_EQ(Fav(file, {"sync", "status"}).status, 0);
}

// ---- Against a real Syncthing ------------------------------------------------------------

// Connects to the loopback port, or with 0 binds a free one; the port, 0 on failure.
int Loopback(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof a;
    const bool done = port ? ::connect(s, reinterpret_cast<sockaddr*>(&a), size) == 0
                           : ::bind(s, reinterpret_cast<sockaddr*>(&a), size) == 0 &&
                                 ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    ::close(s);
    return done ? ntohs(a.sin_port) : 0;
}

// A Syncthing of the test's own in `dir`: a fresh home; before its first start, loopback only,
// with discovery, relays, NAT traversal, usage and crash reports and upgrades off, and its GUI
// on a free port. Run without the monitor that would restart it (STMONITORED), so that the
// process id held is Syncthing itself, and stopped by it.
class TestSyncthing {
public:
    explicit TestSyncthing(const fs::path& dir) : home(dir / "st"), log(dir / "syncthing") {
        const testsupport::RunResult generated = testsupport::RunProgram(
            {SYNCTHING_EXE, "generate", "--no-default-folder", "--skip-port-probing",
             "--home=" + home.string()},
            {.env = {{"HOME", dir.string()}}}, 60s);
        if (generated.status != 0 || !Configure())
            return;
        process = testsupport::ChildProcess(
            {SYNCTHING_EXE, "serve", "--home=" + home.string(), "--no-browser", "--no-restart",
             "--no-upgrade"},
            {.env = {{"HOME", dir.string()}, {"STNODEFAULTFOLDER", "1"}, {"STMONITORED", "yes"}},
             .output = log});
        for (int i = 0; i < 300 && !Running(); ++i)
            std::this_thread::sleep_for(100ms);
    }
    bool Running() { return process.Running() && Loopback(port); }
    void Stop() { process.Stop(); }
    // What it said, for a look when it does not start.
    std::string Log() const { return process.Out() + process.Err(); }
    syncthing::Client Api() const { return syncthing::Client(syncthing::FindGui(home.string())); }

    fs::path home, log;
    int port = Loopback(0);
    testsupport::ChildProcess process;

private:
    bool Configure() const {
        tinyxml2::XMLDocument document;
        document.LoadFile((home / "config.xml").c_str());
        tinyxml2::XMLElement* config = document.FirstChildElement("configuration");
        if (!config || !config->FirstChildElement("gui") || !config->FirstChildElement("options"))
            return false;
        const auto set = [](tinyxml2::XMLElement* parent, const char* name, const std::string& to) {
            tinyxml2::XMLElement* e = parent->FirstChildElement(name);
            (e ? e : parent->InsertNewChildElement(name))->SetText(to.c_str());
        };
        set(config->FirstChildElement("gui"), "address", "127.0.0.1:" + std::to_string(port));
        for (const char* off :
             {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled",
              "announceLANAddresses", "crashReportingEnabled", "startBrowser"})
            set(config->FirstChildElement("options"), off, "false");
        for (const auto& [name, value] : {std::pair{"listenAddress", "tcp://127.0.0.1:0"},
                                          {"urAccepted", "-1"},
                                          {"stunKeepaliveStartS", "0"},
                                          {"autoUpgradeIntervalH", "0"}})
            set(config->FirstChildElement("options"), name, value);
        return document.SaveFile((home / "config.xml").c_str()) == tinyxml2::XML_SUCCESS;
    }
};

// The names Syncthing has scanned in the folder: what travels.
std::set<std::string> Scanned(const syncthing::Client& api) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            api.Send("POST", "/rest/db/scan?folder=quarvel-favorites", nullptr);
            std::set<std::string> names;
            for (const auto& entry : api.Get("/rest/db/browse?folder=quarvel-favorites"))
                names.insert(entry.value("name", ""));
            return names;
        } catch (const syncthing::Error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // still starting
        }
    }
    return {};
}

TEST_F(SyncTool, InitAndStatusWithARealSyncthing) {
    if (!fs::exists(SYNCTHING_EXE))
        GTEST_SKIP() << SYNCTHING_EXE " is not installed";
    TestSyncthing st(dir);
    ASSERT_TRUE(st.Running()) << st.Log();
    const fs::path folder = dir / "shared";
    const auto sync = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "sync");
        args.insert(args.end(), {"--syncthing-home", st.home.string()});
        return Fav(folder / "H.reg", args);
    };
    const Result init = sync({"init", "--syncthing"});
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    const nlohmann::json added = st.Api().Get("/rest/config/folders/quarvel-favorites");
    EXPECT_EQ(added.value("path", ""), folder.string());
    EXPECT_TRUE(added.value("fsWatcherEnabled", false));
    EXPECT_EQ(added.value("fsWatcherDelayS", 0), 1);
    EXPECT_GE(added.value("maxConflicts", 0), 1);

    // Only the registry file and its conflict copies travel.
    const std::string copy = "H.sync-conflict-20240101-101010-ABCDEFG.reg";
    for (const std::string name : {"H.reg", "H.reg.lock", "H.reg.4242.1.tmp", "backups/b.reg"}) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "x";
    }
    std::ofstream(folder / copy) << "x";
    EXPECT_EQ(Scanned(st.Api()), (std::set<std::string>{"H.reg", copy}));

    // One machine alone: the copy waits, and no other device shares the folder.
    const Result status = sync({"status"});
    EXPECT_EQ(status.status, 1);
    for (const std::string& line :
         {"Folder:          \"quarvel-favorites\" at " + folder.string() + ": idle\n",
          std::string("Watcher:         on, delay 1 s\n"),
          std::string("Needs doing: Conflict copies, Devices.\n")})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << status.out;

    // A folder set to drop the losing version is warned of, and init mends it.
    st.Api().Send("PATCH", "/rest/config/folders/quarvel-favorites", {{"maxConflicts", 0}});
    EXPECT_NE(sync({"status"}).out.find("maxConflicts:    0: Syncthing then drops the losing"),
              std::string::npos);
    EXPECT_NE(sync({"init", "--syncthing"}).out.find("maxConflicts was 0"), std::string::npos);
    EXPECT_EQ(st.Api().Get("/rest/config/folders/quarvel-favorites").value("maxConflicts", 0), 10);

    // A Syncthing that does not answer: init fails, status says so and counts it not.
    st.Stop();
    ExpectRefused(sync({"init", "--syncthing"}), "Syncthing does not answer at http://127.0.0.1:");
    fs::remove(folder / copy);
    const Result alone = sync({"status"});
    EXPECT_EQ(alone.status, 0) << alone.out << alone.err;
    EXPECT_NE(alone.out.find("Syncthing:       Syncthing does not answer"), std::string::npos);
}

} // namespace
