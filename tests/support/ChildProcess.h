// Programs a test starts off Windows, each with an environment of its own and its output in
// files, and each stopped by its process id when its owner goes: SIGTERM, a bounded wait,
// then SIGKILL, so that a failing test leaves nothing running. Header-only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// Changes to this process's environment for a child: a value replaces the variable, an empty
// optional removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts `argv` (argv[0] a path) with standard input from /dev/null and standard output
    // and error in `output`.out and `output`.err. Throws when it cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env,
                 const std::filesystem::path& output)
        : FOutput(output) {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::size_t eq = entry.find('=');
            if (eq != std::string::npos)
                merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env) {
            if (value)
                merged[name] = *value;
            else
                merged.erase(name);
        }
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : merged)
            envStrings.push_back(name + "=" + value);
        std::vector<char*> envp, args;
        for (std::string& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argCopy = argv;
        for (std::string& a : argCopy)
            args.push_back(a.data());
        args.push_back(nullptr);

        const std::string out = output.string() + ".out", err = output.string() + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int rc = ::posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            FPid = -1;
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
        }
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this != &other) {
            Stop();
            FPid = std::exchange(other.FPid, -1);
            FStatus = other.FStatus;
            FOutput = std::move(other.FOutput);
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Running() {
        Reap(false);
        return FPid > 0;
    }
    // Waits up to `bound` for the program to end by itself; true when it has.
    bool Wait(std::chrono::milliseconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (Running()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Ends the program: SIGTERM, up to `grace` to go, then SIGKILL.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10)) {
        if (FPid <= 0 || !Running())
            return;
        ::kill(FPid, SIGTERM);
        if (!Wait(grace)) {
            ::kill(FPid, SIGKILL);
            Reap(true);
        }
    }
    // The exit status once it ended by itself; -1 while running or after a signal.
    int ExitStatus() const { return FStatus; }
    std::string Out() const { return Read(".out"); }
    std::string Err() const { return Read(".err"); }

private:
    void Reap(bool block) {
        if (FPid <= 0)
            return;
        int status = 0;
        if (::waitpid(FPid, &status, block ? 0 : WNOHANG) == FPid) {
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            FPid = -1;
        }
    }
    std::string Read(const char* suffix) const {
        std::ifstream in(FOutput.string() + suffix, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    pid_t FPid = -1;
    int FStatus = -1;
    std::filesystem::path FOutput;
};

struct RunResult {
    int status = -1; // -1: killed after the bound, or by a signal
    std::string out, err;
};

// Runs a program to its end, killed after `bound`.
inline RunResult RunProgram(const std::vector<std::string>& argv, const EnvChanges& env,
                            const std::filesystem::path& output,
                            std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    ChildProcess child(argv, env, output);
    if (!child.Wait(bound))
        child.Stop(std::chrono::seconds(1));
    return {child.ExitStatus(), child.Out(), child.Err()};
}

} // namespace testsupport
