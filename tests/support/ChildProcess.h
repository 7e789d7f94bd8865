// How tests and benchmarks start programs, on every platform: arguments, standard input, an
// environment of their own, standard output and error kept in files, the exit status, a bound
// on the time, and a started-in-background form for tests that need several at once. A child
// still running when its owner goes is stopped, so a failing test leaves nothing running.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Changes to this process's environment for a child: a value replaces the variable, an empty
// optional removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct StartOptions {
    EnvChanges env{};
    std::string input{}; // standard input, whole; the child reads end of file after it
    // Standard output and error go to `output`.out and `output`.err, which stay for a look;
    // empty: files of the child's own, removed with it.
    std::filesystem::path output{};
    // On Windows: the arguments are UTF-8, passed on in the wide command line (text the ANSI
    // code page lacks reaches the child that way only); else they are in the ANSI code page.
    bool utf8Arguments = false;
};

struct RunResult {
    int status = -1; // -1: killed after the bound, or ended by a signal
    std::string out, err;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts `argv` (argv[0] a path). Throws when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv, StartOptions options = {});
#ifndef _WIN32
    // Runs `body` in a forked copy of this process, which ends when `body` returns.
    static ChildProcess Fork(const std::function<void()>& body);
#endif
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The process id while it runs; -1 before and after.
    std::int64_t Pid() const { return FPid; }
    bool Running();
    // Waits up to `bound` for the program to end by itself; true when it has.
    bool Wait(std::chrono::milliseconds bound);
    // Ends the program: off Windows SIGTERM, up to `grace` to go, then SIGKILL; on Windows at
    // once, as Windows has no polite request to a console program.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Ends the program at once, as a crash would.
    void Kill();
    // The exit status once it ended by itself; -1 while running, or after Stop or Kill.
    int ExitStatus() const { return FStatus; }
    std::string Out() const;
    std::string Err() const;
    // Waits up to `bound`, stops it after that, and gives what it did.
    RunResult Finish(std::chrono::milliseconds bound = std::chrono::seconds(60));

private:
    void Reap(bool block);
    void Release();

    std::int64_t FPid = -1;
    int FStatus = -1;
    std::filesystem::path FOutput;
    bool FOwnFiles = false; // FOutput's folder is the child's own, removed with it
#ifdef _WIN32
    void* FProcess = nullptr;
#endif
};

// Runs a program to its end, killed after `bound`.
RunResult RunProgram(const std::vector<std::string>& argv, StartOptions options = {},
                     std::chrono::milliseconds bound = std::chrono::seconds(60));

// The folder of the running program: where a Windows build puts every program of the tree.
std::filesystem::path ThisProgramsFolder();

} // namespace testsupport
