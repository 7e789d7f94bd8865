// The runner every test starts programs with: what a program is given and what comes back.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(ChildProcess, GivesAndTakesBackWhatAProgramSees) {
    struct Case {
        const char* name;
        std::string script; // for sh -c, with the arguments "a b", "'" and ""
        testsupport::StartOptions options;
        int status;
        std::string out, err;
    } cases[] = {
        {"arguments as given", "printf '%s|' \"$@\"", {}, 0, "a b|'||", ""},
        {"both streams and the status", "echo out; echo err >&2; exit 3", {}, 3, "out\n", "err\n"},
        {"binary input", "cat", {.input = "a\0b\r\n\x1A"s}, 0, "a\0b\r\n\x1A"s, ""},
        {"no input", "cat; echo end", {}, 0, "end\n", ""},
        {"a variable set", "printf %s \"$QT_TEST_X\"", {.env = {{"QT_TEST_X", "x y"}}}, 0, "x y", ""},
        {"a variable removed", "printf %s \"${HOME-none}\"", {.env = {{"HOME", std::nullopt}}}, 0,
         "none", ""},
        {"killed after the bound", "sleep 30", {}, -1, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const testsupport::RunResult r = testsupport::RunProgram(
            {"/bin/sh", "-c", c.script, "sh", "a b", "'", ""}, c.options, 1s);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // In the background: running until killed, then gone.
    testsupport::ChildProcess child({"/bin/sh", "-c", "sleep 30"});
    EXPECT_TRUE(child.Running());
    EXPECT_FALSE(child.Wait(50ms));
    child.Kill();
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.ExitStatus(), -1);
}

} // namespace
#endif
