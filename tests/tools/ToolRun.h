// The favorites tool run as a process through the shell, off Windows, with a bound on its time
// and its standard output and error together: how the tests of the registry file and of sync
// run it.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int status = -1; // 137: killed after the bound (it hung, or read a device without end)
    std::string out; // standard output and error
};

// The word as the shell gives it back, whatever it holds.
inline std::string ShellWord(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the tool with the arguments, killed after `seconds`; `environment` holds words for
// env(1) in front of it ("NAME=VALUE", "-u", "NAME").
inline Result RunTool(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {}, int seconds = 5) {
    std::string command = "env";
    for (const std::string& word : environment)
        command += " " + ShellWord(word);
    command += " timeout -s KILL " + std::to_string(seconds) + " " + ShellWord(FAVORITES_EXE);
    for (const std::string& a : args)
        command += " " + ShellWord(a);
    Result r;
    std::FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A refusal: exit status 1 (or `status`), one line that starts "favorites: " and says `says`.
inline void ExpectRefused(const Result& r, const std::string& says, int status = 1) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out.rfind("favorites: ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
}

} // namespace tooltest
