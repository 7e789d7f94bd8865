// The favorites tool on registry files named through links and other spellings, on paths that
// are no regular file, and on a read-only file: real processes on real files.
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "ToolRun.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

using testsupport::ChildProcess;
using testsupport::ExpectRefused;
using testsupport::RunTool;
using Result = testsupport::RunResult;

class RegistryFileTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::canonical(testsupport::FreshTestDir("tool_regfile_"));
        fs::create_directories(dir / "cfg");
        file = dir / "cfg" / "HKEY_CURRENT_USER.reg";
        link = dir / "link.reg";
        fs::create_symlink(file, link);
        unit = (dir / "Unit1.pas").string();
        std::ofstream(unit) << "x";
    }
    void TearDown() override { fs::remove_all(dir); }
    Result Fav(const fs::path& registry, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--registry", registry.string()});
        return RunTool(args, "", {}, std::chrono::seconds(5));
    }
    fs::path dir, file, link;
    std::string unit;
};

TEST_F(RegistryFileTool, OddRegistryPathsAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(dir / "fifo", dir / "fifo.link");
    std::ofstream(dir / "big.reg") << "REGEDIT4\r\n";
    fs::resize_file(dir / "big.reg", (64u << 20) + 1); // sparse: costs no disk
    // Devices of the test's own, like /dev/null and /dev/zero: a save that went wrong would
    // replace these, not the system's.
    const bool devices = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         ::mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    const struct {
        fs::path path;
        const char* says;
        bool device = false;
    } cases[] = {
        {dir / "fifo", "it is a named pipe"}, {dir / "fifo.link", "it is a named pipe"},
        {dir / "null", "it is a device", true}, {dir / "zero", "it is a device", true},
        {dir / "cfg", "it is a folder"},      {dir / "big.reg", "larger than 64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.device && !devices) {
            std::printf("making a device needs root: %s left out\n", c.path.c_str());
            continue;
        }
        for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"add", unit}})
            ExpectRefused(Fav(c.path, args), c.says);
        ExpectRefused(Fav(c.path, {"check"}), c.says, 2);
        EXPECT_FALSE(fs::exists(c.path.string() + ".lock"));
        // Repair holds the lock before it reads, and reads what a plain read refuses.
        ExpectRefused(Fav(c.path, {"repair"}), c.says);
    }
}

TEST_F(RegistryFileTool, AReadOnlyRegistryFileIsNotReplaced) {
    ASSERT_EQ(Fav(file, {"add", unit}).status, 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = testsupport::ReadFileText(file);
    for (const fs::path& named : {file, link}) {
        SCOPED_TRACE(named);
        ExpectRefused(Fav(named, {"add", unit}), "it is read-only");
        EXPECT_EQ(testsupport::ReadFileText(file), before);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
    }
}

// Half the writers name the file through a link, so each save must wait for the others'.
TEST_F(RegistryFileTool, WritersThroughALinkLoseNothing) {
    constexpr int Rounds = 6, Writers = 4;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([&, w] { EXPECT_EQ(Fav(w % 2 ? link : file, {"add", unit}).status, 0); });
        for (std::thread& writer : writers)
            writer.join();
    }
    const std::string list = Fav(file, {"list"}).out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), Rounds * Writers) << list;
    EXPECT_TRUE(fs::is_symlink(link));
}

// A save killed half-way leaves its temporary file; the next save removes it.
TEST_F(RegistryFileTool, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // Another key's 20 MB make the save write long enough to be caught at it.
    std::string big;
    for (int i = 0; i < (7 << 20); ++i)
        big += "00,";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Big]\r\n\"b\"=hex:"
                                          << big << "00\r\n";
    const auto temporaries = [&] {
        std::vector<fs::path> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir / "cfg"))
            if (e.path().extension() == ".tmp")
                found.push_back(e.path());
        return found;
    };
    for (int attempt = 0; attempt < 5 && temporaries().empty(); ++attempt) {
        ChildProcess save = testsupport::StartTool({"--registry", file.string(), "add", unit});
        for (int i = 0; i < 5000 && temporaries().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        save.Kill();
    }
    ASSERT_FALSE(temporaries().empty()) << "no save was caught half-way";
    EXPECT_EQ(Fav(link, {"add", unit}).status, 0);
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(RegistryFileTool, ExportRegOntoTheRegistryFileItselfIsRefused) {
    ASSERT_EQ(Fav(file, {"add", unit}).status, 0);
    fs::create_hard_link(file, dir / "hard.reg");
    const std::string before = testsupport::ReadFileText(file);
    for (const fs::path& target : {file, link, dir / "hard.reg", dir / "cfg" / ".." / "cfg" / file.filename()}) {
        SCOPED_TRACE(target);
        for (const fs::path& registry : {file, link})
            ExpectRefused(Fav(registry, {"export-reg", target.string()}), "is the registry file itself");
        EXPECT_EQ(testsupport::ReadFileText(file), before);
    }
    EXPECT_EQ(Fav(file, {"export-reg", (dir / "out.reg").string()}).status, 0);
}

} // namespace
#endif
