// Favorites shared by two machines through real Syncthing instances on the loopback: each
// machine changes its registry file (the favorites tool, an open IDE shell), Syncthing carries
// the files and leaves conflict copies, and the fold brings both sides' favorites together.
// At the end both machines list the same favorites, each expected one exactly once.
#include "SyncthingPair.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>

namespace {

using namespace synctest;
using testsupport::RunResult;

// A favorites command run on machine 'a' or 'b'. An argument "@NAME" is the file NAME.pas of
// the test's own files folder, made on first use.
struct Step {
    char on;
    std::vector<std::string> args;
};
Step Add(char on, const std::string& alias) {
    return {on, {"add", "--alias", alias, "@" + alias}};
}
Step Rename(char on, int id, const std::string& alias) {
    return {on, {"rename", std::to_string(id), alias}};
}
Step Remove(char on, int id) {
    return {on, {"remove", std::to_string(id)}};
}
Step SyncFold(char on) {
    return {on, {"sync", "fold"}};
}

class SyncEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (SyncthingProgram().empty())
            GTEST_SKIP() << "the syncthing program is not installed (scripts/install-deps.sh "
                            "installs it)";
        // A folder of the test's own: other test programs run beside it (ctest -j).
        char tmpl[] = "/tmp/quendle-sync-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        pair.emplace(root, FAVORITES_EXE);
    }
    void TearDown() override {
        pair.reset(); // stops both instances before their folders go
        if (root.empty())
            return;
        if (HasFailure())
            std::cerr << "kept for a look: " << root << "\n";
        else
            fs::remove_all(root);
    }

    testsupport::ChildProcess StartTool(char on, std::vector<std::string> args) {
        const Machine& m = (*pair)[on];
        for (std::string& a : args)
            if (a.starts_with("@")) {
                const fs::path file = root / "files" / (a.substr(1) + ".pas");
                fs::create_directories(file.parent_path());
                std::ofstream(file, std::ios::app).flush();
                a = file.string();
            }
        args.insert(args.begin(), {FAVORITES_EXE, "--registry", m.registry.string()});
        return testsupport::ChildProcess(
            args, {.env = m.Env(), .output = root / ("tool-" + std::to_string(++runs))});
    }
    static RunResult Finish(testsupport::ChildProcess& tool) {
        return tool.Finish(60s);
    }
    RunResult Tool(char on, std::vector<std::string> args) {
        testsupport::ChildProcess tool = StartTool(on, std::move(args));
        return Finish(tool);
    }
    // Runs the steps at once, each on its machine; each must succeed.
    void Run(const std::vector<Step>& steps) {
        std::vector<testsupport::ChildProcess> tools;
        for (const Step& step : steps)
            tools.push_back(StartTool(step.on, step.args));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const RunResult r = Finish(tools[i]);
            std::string line;
            for (const std::string& a : steps[i].args)
                line += " " + a;
            ASSERT_EQ(r.status, 0) << "on " << steps[i].on << ": favorites" << line << "\n"
                                   << r.err;
        }
    }
    void Run(const Step& step) { Run(std::vector<Step>{step}); }
    // Every alias of the machine's favorites (groups too), by `favorites list --json`.
    std::multiset<std::string> Aliases(char on) {
        const RunResult r = Tool(on, {"list", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::multiset<std::string> aliases;
        const auto walk = [&](const auto& self, const nlohmann::json& node) -> void {
            for (const auto& child : node.value("children", nlohmann::json::array())) {
                aliases.insert(child.value("alias", ""));
                self(self, child);
            }
        };
        walk(walk, nlohmann::json::parse(r.out, nullptr, false));
        return aliases;
    }
    // The conflict copies kept among a machine's backups (where a fold moves them).
    static int FoldedCopies(const Machine& m) {
        int n = 0;
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(m.share / "backups", ignored))
            n += e.path().filename().string().find(".sync-conflict-") != std::string::npos;
        return n;
    }
    // Waits until Syncthing has nothing left to carry, no conflict copy is left on either
    // machine and both files are alike.
    void WaitFolded() {
        const auto folded = [&] {
            return pair->A().ConflictCopies().empty() && pair->B().ConflictCopies().empty() &&
                   testsupport::ReadFileText(pair->A().registry) ==
                       testsupport::ReadFileText(pair->B().registry);
        };
        pair->WaitFor("every conflict copy folded and both files alike", folded);
        pair->WaitInSync();
        pair->WaitFor("every conflict copy folded and both files alike", folded);
    }

    fs::path root;
    std::optional<SyncthingPair> pair;
    int runs = 0;
};

struct Case {
    std::string name;
    bool firstJoin;           // `before` runs before the folder is shared: no common start
    std::vector<Step> before; // else with both connected; both files alike after it
    std::vector<Step> offline;
    std::vector<Step> fold; // what folds the conflict copy, run at once; none: an IDE shell on B
    std::vector<std::string> expected; // aliases; "X|Y": exactly one of the two
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

const std::vector<Step> OneTwoThree = {Add('a', "One"), Add('a', "Two"), Add('a', "Three")};
const std::vector<Step> SixOffline = {Add('a', "A1"), Add('a', "A2"), Add('a', "A3"),
                                      Add('b', "B1"), Add('b', "B2"), Add('b', "B3")};

// clang-format off
const Case Cases[] = {
    {"OfflineAddsOnBothFoldedBySyncFold", false, {Add('a', "Common")}, SixOffline,
     {SyncFold('a')}, {"Common", "A1", "A2", "A3", "B1", "B2", "B3"}},
    {"OfflineAddsOnBothFoldedByTheNextWrite", false, {Add('a', "Common")}, SixOffline,
     {Add('b', "Later")}, {"Common", "A1", "A2", "A3", "B1", "B2", "B3", "Later"}},
    // Both write the same bytes, so Syncthing makes no new conflict of the two folds.
    {"OfflineAddsOnBothFoldedOnBothAtOnce", false, {Add('a', "Common")}, SixOffline,
     {SyncFold('a'), SyncFold('b')}, {"Common", "A1", "A2", "A3", "B1", "B2", "B3"}},
    {"AddOnOneRemovalOnTheOther", false, OneTwoThree, {Add('a', "Four"), Remove('b', 2)},
     {SyncFold('b')}, {"One", "Three", "Four"}},
    {"RenamesOfDifferentItems", false, OneTwoThree,
     {Rename('a', 1, "One on a"), Rename('b', 2, "Two on b")},
     {SyncFold('a')}, {"One on a", "Two on b", "Three"}},
    {"RenamesOfTheSameItem", false, OneTwoThree, {Rename('a', 1, "Uno"), Rename('b', 1, "Eins")},
     {SyncFold('b')}, {"Uno|Eins", "Two", "Three"}},
    // Files made apart: the same favorites under the same or other ids, no common ancestor.
    {"FirstJoinOfASubset", true,
     {Add('a', "One"), Add('a', "Two"), Add('a', "Three"), Add('b', "One"), Add('b', "Two")},
     {}, {SyncFold('a')}, {"One", "Two", "Three"}},
    {"FirstJoinOfAnOverlap", true,
     {Add('a', "One"), Add('a', "Two"), Add('a', "Three"),
      Add('b', "Two"), Add('b', "Three"), Add('b', "Four")},
     {}, {SyncFold('b')}, {"One", "Two", "Three", "Four"}},
    {"AnOpenIdeShellFoldsByItself", false, {Add('a', "Common")},
     {Add('a', "A1"), Add('a', "A2"), Add('b', "B1")}, {}, {"Common", "A1", "A2", "B1"}},
};
// clang-format on

// Machine B's IDE shell as its user starts it, on a display of its own (Xvfb): the package
// shows its About box at load, which the user closes (Escape, sent with xdotool).
struct IdeShell {
    testsupport::ChildProcess display, shell; // the shell goes first
};

class SyncCase : public SyncEndToEnd, public ::testing::WithParamInterface<Case> {
protected:
    std::unique_ptr<IdeShell> StartIdeShell() {
        const Machine& b = pair->B();
        const std::string xvfb = ProgramOnPath("Xvfb"), xdotool = ProgramOnPath("xdotool");
        if (xvfb.empty() || xdotool.empty())
            pair->Fail("Xvfb and xdotool are needed (scripts/install-deps.sh installs them)");
        auto ide = std::make_unique<IdeShell>();
        // Xvfb picks a free display and writes its number on standard output.
        ide->display = testsupport::ChildProcess(
            {xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            {.output = root / "xvfb"});
        std::string number;
        pair->WaitFor("Xvfb's display", [&] {
            number = ide->display.Out();
            return number.find('\n') != std::string::npos;
        });
        testsupport::EnvChanges env = b.Env();
        env["DISPLAY"] = ":" + number.substr(0, number.find('\n'));
        env["QT_QPA_PLATFORM"] = std::nullopt;
        env["WAYLAND_DISPLAY"] = std::nullopt;
        ide->shell = testsupport::ChildProcess(
            {IDE_SHELL_PATH, "--registry", b.registry.string(), "--package", QUENDLE5_PATH},
            {.env = env, .output = root / "ide-shell"});
        const auto xdo = [&](std::vector<std::string> args) {
            args.insert(args.begin(), xdotool);
            return testsupport::RunProgram(args, {.env = env, .output = root / "xdotool"}, 10s);
        };
        std::string about;
        pair->WaitFor("the About box", [&] {
            about = xdo({"search", "--name", "^About "}).out;
            return !about.empty();
        });
        xdo({"windowfocus", about.substr(0, about.find('\n')), "key", "Escape"});
        // The package's file watch is up once the shell holds an inotify descriptor.
        const fs::path fds = "/proc/" + std::to_string(ide->shell.Pid()) + "/fd";
        pair->WaitFor("the IDE shell's file watch", [&] {
            if (!ide->shell.Running())
                pair->Fail("the IDE shell ended: " + ide->shell.Err());
            std::error_code ignored;
            for (const auto& fd : fs::directory_iterator(fds, ignored))
                if (fs::read_symlink(fd.path(), ignored).string() == "anon_inode:inotify")
                    return true;
            return false;
        });
        return ide;
    }
};

TEST_P(SyncCase, BothMachinesEndWithEveryFavoriteOnce) {
    const Case& c = GetParam();
    Machine &a = pair->A(), &b = pair->B();
    if (c.firstJoin) {
        for (const Step& s : c.before)
            ASSERT_NO_FATAL_FAILURE(Run(s));
    }
    pair->Start();
    if (!c.firstJoin) {
        for (const Step& s : c.before)
            ASSERT_NO_FATAL_FAILURE(Run(s));
        pair->WaitSameItems();
    }
    std::unique_ptr<IdeShell> ide;
    if (c.fold.empty())
        ide = StartIdeShell();
    if (!c.offline.empty()) {
        pair->Disconnect();
        for (const Step& s : c.offline)
            ASSERT_NO_FATAL_FAILURE(Run(s));
        pair->Reconnect();
    }
    if (!c.fold.empty()) {
        // Syncthing keeps one side's file on both machines and the other's as a copy, which
        // travels too.
        pair->WaitFor("a conflict copy on both machines beside alike files", [&] {
            const auto itemsA = SyncthingPair::Items(a.registry);
            return !a.ConflictCopies().empty() && !b.ConflictCopies().empty() && itemsA &&
                   itemsA == SyncthingPair::Items(b.registry);
        });
        ASSERT_NO_FATAL_FAILURE(Run(c.fold));
    }
    // No command runs now for the IDE shell's case: the shell folds the copy as it appears.
    WaitFolded();
    // The folding machines keep the copy among their backups.
    int folded = c.fold.empty() ? FoldedCopies(b) : 0;
    for (const Step& s : c.fold)
        folded += FoldedCopies((*pair)[s.on]);
    EXPECT_GE(folded, 1);
    EXPECT_EQ(SyncthingPair::Items(a.registry), SyncthingPair::Items(b.registry));

    const std::multiset<std::string> onA = Aliases('a'), onB = Aliases('b');
    EXPECT_EQ(onA, onB);
    int kept = 0, doubled = 0;
    std::multiset<std::string> unexpected = onB;
    for (const std::string& e : c.expected) {
        std::size_t present = 0;
        for (std::size_t from = 0; from <= e.size();) {
            const std::size_t bar = std::min(e.find('|', from), e.size());
            const std::string alias = e.substr(from, bar - from);
            present += onB.count(alias);
            unexpected.erase(alias);
            from = bar + 1;
        }
        kept += present >= 1;
        doubled += present > 1;
        EXPECT_EQ(present, 1u) << e;
    }
    EXPECT_TRUE(unexpected.empty()) << "not expected: " << *unexpected.begin();
    std::cout << c.name << ": favorites expected " << c.expected.size() << ", kept " << kept
              << ", doubled " << doubled << "\n";

    if (ide) {
        // What B's menu shows, read by another shell from the folded file.
        testsupport::EnvChanges env = b.Env();
        env["QT_QPA_PLATFORM"] = "offscreen";
        const RunResult menu =
            testsupport::RunProgram({IDE_SHELL_PATH, "--dump-menu", "--registry",
                                     b.registry.string(), "--package", QUENDLE5_PATH},
                                    {.env = env, .output = root / "dump-menu"}, 60s);
        ASSERT_EQ(menu.status, 0) << menu.err;
        for (const std::string& alias : c.expected) {
            std::size_t count = 0;
            for (std::size_t at = menu.out.find(" " + alias + "\n"); at != std::string::npos;
                 at = menu.out.find(" " + alias + "\n", at + 1))
                ++count;
            EXPECT_EQ(count, 1u) << alias << " in\n" << menu.out;
        }
        EXPECT_TRUE(ide->shell.Running()) << ide->shell.Err();
    }
}

INSTANTIATE_TEST_SUITE_P(Sync, SyncCase, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(SyncEndToEnd, OnlyTheRegistryFileAndItsConflictCopiesTravel) {
    Machine &a = pair->A(), &b = pair->B();
    pair->Start();
    // Two saves: the lock file, and a backup of the first value in backups/.
    ASSERT_NO_FATAL_FAILURE(Run(Add('a', "One")));
    ASSERT_NO_FATAL_FAILURE(Run(Add('a', "Two")));
    ASSERT_TRUE(fs::exists(a.share / "HKEY_CURRENT_USER.reg.lock"));
    ASSERT_TRUE(fs::is_directory(a.share / "backups"));
    const std::string registry = testsupport::ReadFileText(a.registry);
    const std::string temporary = "HKEY_CURRENT_USER.reg.4242.1.tmp"; // as a save names it
    std::ofstream(a.share / temporary) << "a save's temporary file";
    const std::string copy = "HKEY_CURRENT_USER.sync-conflict-20240102-030405-ABCDEFG.reg";
    std::ofstream(a.share / copy, std::ios::binary) << registry;

    pair->WaitFor("the conflict copy on b", [&] { return fs::exists(b.share / copy); });
    pair->WaitInSync();
    EXPECT_EQ(testsupport::ReadFileText(b.registry), registry);
    EXPECT_EQ(testsupport::ReadFileText(b.share / copy), registry);
    for (const char* name : {"HKEY_CURRENT_USER.reg.lock", "backups", temporary.c_str()})
        EXPECT_FALSE(fs::exists(b.share / name)) << name;
    // Not even announced: B's index of the folder holds the two files alone.
    const std::vector<std::string> travelled = {"HKEY_CURRENT_USER.reg", copy};
    EXPECT_EQ(pair->IndexedFiles(b), travelled);
}

} // namespace
