// The favorites tool as tests run it: a process of its own on the one runner, and what a
// refusal of it looks like.
#pragma once

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// The built tool: FAVORITES_EXE where the build names it, else beside the test program, where
// a Windows build puts every program of the tree.
inline std::string FavoritesProgram() {
#ifdef FAVORITES_EXE
    return FAVORITES_EXE;
#else
    return (ThisProgramsFolder() / "favorites.exe").string();
#endif
}

// Off Windows the tool is told its registry by --registry alone: one it found through the
// environment would hide a --registry it ignored.
inline StartOptions ToolOptions(const std::string& input, EnvChanges env) {
#ifndef _WIN32
    env.try_emplace("QUARVEL_REGISTRY", std::nullopt);
#endif
    return {std::move(env), input, {}};
}

// Starts the tool with the arguments, feeding `input` on standard input.
inline ChildProcess StartTool(const std::vector<std::string>& args, const std::string& input = "",
                              EnvChanges env = {}) {
    std::vector<std::string> argv{FavoritesProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess(argv, ToolOptions(input, std::move(env)));
}

// Runs the tool to its end, killed after `bound`.
inline RunResult RunTool(const std::vector<std::string>& args, const std::string& input = "",
                         EnvChanges env = {},
                         std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    return StartTool(args, input, std::move(env)).Finish(bound);
}

// A refusal: exit status 1 (or `status`), nothing on standard output, one line on standard
// error that starts "favorites: " and says `says`.
inline void ExpectRefused(const RunResult& r, const std::string& says, int status = 1) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("favorites: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

} // namespace testsupport
