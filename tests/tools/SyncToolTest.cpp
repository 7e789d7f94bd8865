// favorites sync as the user meets it, each command a real process: the .stignore that init
// writes beside the registry file, and init and status against a real Syncthing on loopback.
#include "SyncthingApi.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tooltest::ExpectRefused;
using tooltest::Result;

class SyncTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::canonical(testsupport::FreshTestDir("tool_sync_"));
        fs::create_directories(dir / "home");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The tool on a registry file, in a home of the test's own: this machine's Syncthing is
    // never found.
    Result Fav(const fs::path& registry, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--registry", registry.string()});
        return tooltest::RunTool(args,
                                 {"-u", "STHOMEDIR", "-u", "XDG_CONFIG_HOME", "-u",
                                  "XDG_STATE_HOME", "HOME=" + (dir / "home").string()},
                                 30);
    }
    fs::path dir;
};

const std::string Begin = "// >>> favorites sync init: H.reg\n";
const std::string End = "// <<< favorites sync init: H.reg\n";
const std::string Block = Begin +
                          "// Rewritten by each run of favorites sync init; your own lines go "
                          "before or after.\n"
                          "!/H.reg\n"
                          "!/H.sync-conflict-*.reg\n"
                          "(?d)/H.reg.lock\n"
                          "(?d)/H.reg.*.tmp\n"
                          "/backups\n" +
                          End;

TEST_F(SyncTool, InitWritesItsBlockAndKeepsTheUsersLines) {
    const std::string other = "// >>> favorites sync init: other.reg\n!/other.reg\n"
                              "// <<< favorites sync init: other.reg\n";
    const struct {
        std::optional<std::string> before; // nothing: no .stignore
        std::string after;                 // empty: refused, .stignore left as it was
    } cases[] = {
        {std::nullopt, Block},
        {"*.bak\n// mine\n#include more\n", Block + "*.bak\n// mine\n#include more\n"},
        {"a\n" + Begin + "/old\n" + End + "b", "a\n" + Block + "b"},
        {"x\r\n" + Begin.substr(0, Begin.size() - 1) + "\r\n/old\r\n" +
             End.substr(0, End.size() - 1) + "\r\ny\r\n",
         "x\r\n" + Block + "y\r\n"},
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
        EXPECT_EQ(first.status, 0) << first.out;
        EXPECT_EQ(testsupport::ReadFileText(folder / ".stignore"), c.after);
        EXPECT_NE(first.out.find("QUARVEL_REGISTRY=" + (folder / "H.reg").string()),
                  std::string::npos)
            << first.out;
        const Result again = Fav(folder / "H.reg", {"sync", "init"});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out.rfind("Unchanged: ", 0), 0u) << again.out;
        EXPECT_EQ(testsupport::ReadFileText(folder / ".stignore"), c.after);
        // Nothing else is written: no registry file, no temporary file left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }

    // Through a link the target's folder is shared; glob characters of the name match only
    // themselves.
    fs::create_directories(dir / "target");
    fs::create_symlink(dir / "target" / "f[1].reg", dir / "link.reg");
    ASSERT_EQ(Fav(dir / "link.reg", {"sync", "init"}).status, 0);
    EXPECT_NE(testsupport::ReadFileText(dir / "target" / ".stignore")
                  .find("\n!/f\\[1\\].reg\n!/f\\[1\\].sync-conflict-*.reg\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / ".stignore"));
}

// A conflict copy that waits makes status say so; fold --dry-run moves nothing, fold merges
// the copy's favorite in and moves the copy among the backups.
TEST_F(SyncTool, FoldMergesTheCopiesThatStatusReports) {
    const fs::path folder = dir / "shared", file = folder / "H.reg",
                   other = dir / "other" / "H.reg";
    const fs::path copy = folder / "H.sync-conflict-20240101-101010-ABCDEFG.reg";
    fs::create_directories(other.parent_path());
    ASSERT_EQ(Fav(file, {"add", "--alias", "Both", dir.string()}).status, 0);
    ASSERT_EQ(Fav(file, {"sync", "init"}).status, 0);
    // The other machine's version, made from the same one before this machine's change.
    fs::copy_file(file, other);
    ASSERT_EQ(Fav(other, {"add", "--alias", "There", dir.string()}).status, 0);
    ASSERT_EQ(Fav(file, {"add", "--alias", "Here", dir.string()}).status, 0);
    fs::rename(other, copy);

    const Result waiting = Fav(file, {"sync", "status"});
    EXPECT_EQ(waiting.status, 1) << waiting.out;
    EXPECT_NE(waiting.out.find("\n  " + copy.filename().string() + "\n"), std::string::npos)
        << waiting.out;
    const std::string before = testsupport::ReadFileText(file);
    const Result dry = Fav(file, {"sync", "fold", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.out;
    EXPECT_EQ(dry.out.rfind("Would fold \"" + copy.filename().string() + "\"", 0), 0u) << dry.out;
    EXPECT_EQ(testsupport::ReadFileText(file), before);
    EXPECT_TRUE(fs::exists(copy));

    const Result fold = Fav(file, {"sync", "fold"});
    EXPECT_EQ(fold.status, 0) << fold.out;
    EXPECT_NE(fold.out.find("1 added"), std::string::npos) << fold.out;
    EXPECT_FALSE(fs::exists(copy));
    const std::string list = Fav(file, {"list"}).out;
    for (const char* alias : {"\"Both\"", "\"Here\"", "\"There\""})
        EXPECT_NE(list.find(alias), std::string::npos) << alias << list;
    EXPECT_EQ(Fav(file, {"sync", "status"}).status, 0);
    EXPECT_EQ(Fav(file, {"sync", "fold"}).out, "No conflict copies to fold.\n");
}

// ---- Against a real Syncthing ------------------------------------------------------------

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(s);
    return bound ? ntohs(address.sin_port) : 0;
}

bool Answers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool answers = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return answers;
}

// A Syncthing of the test's own in `dir`: a fresh home; before its first start, listening on
// loopback only, with discovery, relays, NAT traversal, usage and crash reports and upgrades
// off, and its GUI on a free port. Stopped by its process id.
class TestSyncthing {
public:
    explicit TestSyncthing(const fs::path& dir) : home(dir / "st"), log(dir / "syncthing.log") {
        const std::string env = "env HOME=" + tooltest::ShellWord(dir.string()) + " ";
        const std::string generate = env +
                                     "timeout -s KILL 60 " SYNCTHING_EXE
                                     " generate --no-default-folder --skip-port-probing "
                                     "--home=" +
                                     tooltest::ShellWord(home.string()) + " >/dev/null 2>&1";
        if (std::system(generate.c_str()) != 0 || !Configure())
            return;
        const std::string homeOption = "--home=" + home.string();
        pid = ::fork();
        if (pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("STNOUPGRADE", "1", 1);
            ::setenv("STNODEFAULTFOLDER", "1", 1);
            // Syncthing itself, without the monitor that would restart it: the process id
            // held is the one to stop, and a SIGKILL leaves no orphan running.
            ::setenv("STMONITORED", "yes", 1);
            ::execl(SYNCTHING_EXE, SYNCTHING_EXE, "serve", homeOption.c_str(), "--no-browser",
                    "--no-restart", "--no-upgrade", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 300 && !Answers(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~TestSyncthing() { Stop(); }
    bool Running() const { return pid > 0 && Answers(port); }
    void Stop() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    syncthing::Client Api() const { return syncthing::Client(syncthing::FindGui(home.string())); }
    // The folder as Syncthing saved it in its config.xml.
    const tinyxml2::XMLElement* SavedFolder(tinyxml2::XMLDocument& document) const {
        document.LoadFile((home / "config.xml").c_str());
        const tinyxml2::XMLElement* config = document.FirstChildElement("configuration");
        for (auto* f = config ? config->FirstChildElement("folder") : nullptr; f;
             f = f->NextSiblingElement("folder"))
            if (std::string_view(f->Attribute("id")) == "quarvel-favorites")
                return f;
        return nullptr;
    }

    fs::path home, log;
    int port = FreePort();
    pid_t pid = -1;

private:
    bool Configure() const {
        tinyxml2::XMLDocument document;
        if (document.LoadFile((home / "config.xml").c_str()) != tinyxml2::XML_SUCCESS)
            return false;
        tinyxml2::XMLElement* config = document.FirstChildElement("configuration");
        tinyxml2::XMLElement* gui = config ? config->FirstChildElement("gui") : nullptr;
        tinyxml2::XMLElement* options = config ? config->FirstChildElement("options") : nullptr;
        if (!gui || !options)
            return false;
        const auto set = [](tinyxml2::XMLElement* parent, const char* name, const std::string& to) {
            tinyxml2::XMLElement* e = parent->FirstChildElement(name);
            (e ? e : parent->InsertNewChildElement(name))->SetText(to.c_str());
        };
        set(gui, "address", "127.0.0.1:" + std::to_string(port));
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"listenAddress", "tcp://127.0.0.1:0"},
                 {"globalAnnounceEnabled", "false"},
                 {"localAnnounceEnabled", "false"},
                 {"relaysEnabled", "false"},
                 {"natEnabled", "false"},
                 {"stunKeepaliveStartS", "0"},
                 {"announceLANAddresses", "false"},
                 {"urAccepted", "-1"},
                 {"crashReportingEnabled", "false"},
                 {"autoUpgradeIntervalH", "0"},
                 {"startBrowser", "false"}})
            set(options, name, value);
        return document.SaveFile((home / "config.xml").c_str()) == tinyxml2::XML_SUCCESS;
    }
};

// The names Syncthing has scanned in the folder: what travels.
std::set<std::string> Scanned(const syncthing::Client& api) {
    std::set<std::string> names;
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            api.Send("POST", "/rest/db/scan?folder=quarvel-favorites", nullptr);
            for (const auto& entry : api.Get("/rest/db/browse?folder=quarvel-favorites"))
                names.insert(entry.value("name", ""));
            return names;
        } catch (const syncthing::Error&) {
            // The folder is still starting.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    return names;
}

TEST_F(SyncTool, InitAndStatusWithARealSyncthing) {
    if (!fs::exists(SYNCTHING_EXE))
        GTEST_SKIP() << SYNCTHING_EXE " is not installed";
    TestSyncthing st(dir);
    ASSERT_TRUE(st.Running()) << testsupport::ReadFileText(st.log);
    const fs::path folder = dir / "shared", file = folder / "H.reg";
    const std::vector<std::string> home{"--syncthing-home", st.home.string()};
    const auto sync = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "sync");
        args.insert(args.end(), home.begin(), home.end());
        return Fav(file, args);
    };

    const Result init = sync({"init", "--syncthing"});
    ASSERT_EQ(init.status, 0) << init.out;
    EXPECT_NE(init.out.find("added " + folder.string()), std::string::npos) << init.out;
    tinyxml2::XMLDocument saved;
    const tinyxml2::XMLElement* added = st.SavedFolder(saved);
    ASSERT_TRUE(added) << testsupport::ReadFileText(st.home / "config.xml");
    EXPECT_EQ(fs::path(added->Attribute("path")), folder);
    EXPECT_TRUE(added->BoolAttribute("fsWatcherEnabled"));
    EXPECT_EQ(added->IntAttribute("fsWatcherDelayS"), 1);
    EXPECT_GE(added->FirstChildElement("maxConflicts")->IntText(), 1);

    // Only the registry file and its conflict copies travel.
    for (const char* name :
         {"H.reg", "H.reg.lock", "H.reg.4242.1.tmp", "H.sync-conflict-20240101-101010-ABCDEFG.reg",
          "backups/H.reg/b.reg"}) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "x";
    }
    EXPECT_EQ(Scanned(st.Api()),
              (std::set<std::string>{"H.reg", "H.sync-conflict-20240101-101010-ABCDEFG.reg"}));

    // One machine alone: the copy waits, and the folder is shared with no other device.
    const Result status = sync({"status"});
    EXPECT_EQ(status.status, 1) << status.out;
    for (const std::string& line :
         {"Folder:          \"quarvel-favorites\" at " + folder.string() + ": idle\n",
          std::string("maxConflicts:    10\n"), std::string("Watcher:         on, delay 1 s\n"),
          std::string("Needs doing: Conflict copies, Devices.\n")})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << status.out;

    // A folder set to drop the losing version is warned of, and init mends it.
    st.Api().Send("PATCH", "/rest/config/folders/quarvel-favorites",
                  {{"maxConflicts", 0}, {"fsWatcherDelayS", 10}});
    const Result dropping = sync({"status"});
    EXPECT_NE(dropping.out.find("maxConflicts:    0: Syncthing then drops the losing version"),
              std::string::npos)
        << dropping.out;
    const Result mended = sync({"init", "--syncthing"});
    EXPECT_EQ(mended.status, 0) << mended.out;
    EXPECT_NE(mended.out.find("maxConflicts was 0"), std::string::npos) << mended.out;
    const tinyxml2::XMLElement* now = st.SavedFolder(saved);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->FirstChildElement("maxConflicts")->IntText(), 10);
    EXPECT_EQ(now->IntAttribute("fsWatcherDelayS"), 1);

    // A Syncthing that does not answer: init fails, status reports it and counts it not.
    st.Stop();
    ExpectRefused(sync({"init", "--syncthing"}), "Syncthing does not answer at http://127.0.0.1:");
    fs::remove(folder / "H.sync-conflict-20240101-101010-ABCDEFG.reg");
    const Result alone = sync({"status"});
    EXPECT_EQ(alone.status, 0) << alone.out;
    EXPECT_NE(alone.out.find("Syncthing:       Syncthing does not answer"), std::string::npos)
        << alone.out;
}

} // namespace
