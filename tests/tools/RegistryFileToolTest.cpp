// The favorites tool on registry files named through links and other spellings, on paths that
// are no regular file, and on a read-only file: real processes on real files.
#include "Registry.h"
#include "RegistryLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Result {
    int status = -1; // -1: killed after 20 seconds
    std::string out, err;
};

// The tool started with the arguments; its output goes to files in `io`.
struct Tool {
    pid_t pid = -1;
    fs::path io;
};

Tool Start(const std::vector<std::string>& args) {
    static int count = 0;
    Tool tool{-1, fs::path(::testing::TempDir()) /
                      ("regfile_io_" + std::to_string(::getpid()) + "_" + std::to_string(count++))};
    fs::create_directories(tool.io);
    tool.pid = ::fork();
    if (tool.pid == 0) {
        const int out = ::open((tool.io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((tool.io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(FAVORITES_EXE)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(FAVORITES_EXE, argv.data());
        ::_exit(127);
    }
    return tool;
}

// Waits for the tool, killing one that hangs.
Result Finish(const Tool& tool) {
    Result r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (::waitpid(tool.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(tool.pid, SIGKILL);
            ::waitpid(tool.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = testsupport::ReadFileText(tool.io / "out");
    r.err = testsupport::ReadFileText(tool.io / "err");
    fs::remove_all(tool.io);
    return r;
}

Result RunTool(const std::vector<std::string>& args) {
    return Finish(Start(args));
}

// Whether the tool comes to hold the lock file open: it waits for the lock this process holds.
bool WaitsOn(const Tool& tool, const fs::path& lock) {
    const fs::path fds = "/proc/" + std::to_string(tool.pid) + "/fd";
    for (int i = 0; i < 2000; ++i) {
        std::error_code ec;
        for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec))
            if (fs::read_symlink(it->path(), ec) == lock)
                return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void ExpectRefused(const Result& r, const std::string& says) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("favorites: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

class RegistryFileTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::canonical(testsupport::FreshTestDir("tool_regfile_"));
        fs::create_directories(dir / "cfg");
        file = dir / "cfg" / "HKEY_CURRENT_USER.reg";
        unit = (dir / "Unit1.pas").string();
        std::ofstream(unit) << "x";
    }
    void TearDown() override {
        SetRegistryFile("");
        fs::remove_all(dir);
    }
    Result Fav(const fs::path& registry, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--registry", registry.string()});
        return RunTool(args);
    }
    std::size_t Count() const {
        const std::string out = Fav(file, {"list"}).out;
        return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    fs::path dir, file;
    std::string unit;
};

TEST_F(RegistryFileTool, OddRegistryPathsAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(dir / "fifo", dir / "fifo.link");
    std::ofstream(dir / "big.reg") << "REGEDIT4\r\n";
    fs::resize_file(dir / "big.reg", (64u << 20) + 1); // sparse: costs no disk
    const struct {
        fs::path path;
        const char* says;
    } cases[] = {
        {dir / "fifo", "it is a named pipe"}, {dir / "fifo.link", "it is a named pipe"},
        {"/dev/null", "it is a device"},      {"/dev/zero", "it is a device"},
        {dir / "cfg", "it is a folder"},      {dir / "big.reg", "larger than 64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"add", unit}})
            ExpectRefused(Fav(c.path, args), c.says);
        EXPECT_FALSE(fs::exists(c.path.string() + ".lock"));
    }
}

TEST_F(RegistryFileTool, AReadOnlyRegistryFileIsNotReplaced) {
    fs::create_symlink(file, dir / "link.reg");
    ASSERT_EQ(Fav(file, {"add", unit}).status, 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = testsupport::ReadFileText(file);
    for (const fs::path& named : {file, dir / "link.reg"}) {
        SCOPED_TRACE(named);
        ExpectRefused(Fav(named, {"add", unit}), "it is read-only");
        EXPECT_EQ(testsupport::ReadFileText(file), before);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
    }
}

TEST_F(RegistryFileTool, ALinkAndAnotherSpellingWaitForTheFilesOneLock) {
    fs::create_symlink(file, dir / "link.reg");
    SetRegistryFile(file.string());
    std::vector<Tool> tools;
    {
        const TRegistryLock lock("\\Favorites");
        for (const fs::path& named : {dir / "link.reg", dir / "cfg" / ".." / "cfg" / file.filename()}) {
            tools.push_back(Start({"--registry", named.string(), "add", unit}));
            EXPECT_TRUE(WaitsOn(tools.back(), file.string() + ".lock")) << named;
        }
    }
    for (const Tool& tool : tools)
        EXPECT_EQ(Finish(tool).status, 0);
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.reg"));
}

TEST_F(RegistryFileTool, WritersThroughALinkLoseNothing) {
    fs::create_symlink(file, dir / "link.reg");
    constexpr int Rounds = 6, Writers = 4;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<Tool> tools;
        for (int w = 0; w < Writers; ++w)
            tools.push_back(Start({"--registry", (w % 2 ? dir / "link.reg" : file).string(), "add", unit}));
        for (const Tool& tool : tools)
            EXPECT_EQ(Finish(tool).status, 0);
    }
    EXPECT_EQ(Count(), std::size_t{Rounds * Writers});
    EXPECT_TRUE(fs::is_symlink(dir / "link.reg"));
}

TEST_F(RegistryFileTool, ExportRegOntoTheRegistryFileItselfIsRefused) {
    ASSERT_EQ(Fav(file, {"add", unit}).status, 0);
    fs::create_symlink(file, dir / "link.reg");
    fs::create_hard_link(file, dir / "hard.reg");
    const std::string before = testsupport::ReadFileText(file);
    for (const fs::path& target :
         {file, dir / "link.reg", dir / "hard.reg", dir / "cfg" / ".." / "cfg" / file.filename()}) {
        SCOPED_TRACE(target);
        ExpectRefused(Fav(file, {"export-reg", target.string()}), "is the registry file itself");
        ExpectRefused(Fav(dir / "link.reg", {"export-reg", target.string()}), "is the registry file");
        EXPECT_EQ(testsupport::ReadFileText(file), before);
    }
    EXPECT_EQ(Fav(file, {"export-reg", (dir / "out.reg").string()}).status, 0);
}

} // namespace
#endif
