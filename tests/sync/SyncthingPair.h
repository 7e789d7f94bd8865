// Two Syncthing instances on this machine's loopback that stand for two machines sharing the
// folder of their registry files. Each machine has a home of its own under the pair's folder
// (Syncthing's keys and config, HOME and the XDG folders for the programs it runs) and a shared
// folder holding its registry file. Nothing leaves the loopback: discovery, relays, NAT
// traversal, usage and crash reporting are off in the config written before the first start.
// Every wait is bounded; failures throw std::runtime_error naming what was waited for.
#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace synctest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program on PATH; empty when there is none.
std::string ProgramOnPath(const std::string& name);
inline std::string SyncthingProgram() {
    return ProgramOnPath("syncthing");
}

struct Machine {
    std::string name;  // "a" or "b"
    fs::path home;     // HOME and the XDG folders of the programs it runs
    fs::path share;    // the shared folder
    fs::path registry; // share/HKEY_CURRENT_USER.reg
    std::string deviceId;
    std::string apiKey;
    int guiPort = 0, listenPort = 0;

    // The environment of a program run on this machine: its HOME, XDG folders and registry.
    testsupport::EnvChanges Env() const;
    // The conflict copies of the registry file in the shared folder, sorted.
    std::vector<fs::path> ConflictCopies() const;
};

class SyncthingPair {
public:
    inline static const std::string FolderId = "quarvel-favorites";

    // Makes both homes (keys, config, the shared folder with its marker) under `root`, and has
    // the favorites tool write each shared folder's .stignore (favorites sync init: only the
    // registry file and its conflict copies travel); starts nothing yet, so that registry
    // files can be made before the folder is shared.
    SyncthingPair(const fs::path& root, const std::string& favorites);
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    Machine& A() { return FMachines[0]; }
    Machine& B() { return FMachines[1]; }
    Machine& operator[](char name) { return name == 'a' || name == 'A' ? A() : B(); }

    // Starts both instances and waits until they are connected.
    void Start();
    // Stops both instances by their process ids.
    void Stop();
    // Machine A pauses B, as two machines offline; waits until they are apart.
    void Disconnect();
    // Unpauses B and waits until they are connected again.
    void Reconnect();
    void WaitConnected(bool connected, std::chrono::milliseconds bound = 30s);
    // Rescans both folders now, then waits until each machine has everything of the other.
    void WaitInSync(std::chrono::milliseconds bound = 30s);
    // Waits until both registry files exist and hold the same Items value.
    void WaitSameItems(std::chrono::milliseconds bound = 30s);
    // Waits until `done` holds, rechecked every 50 ms; throws naming `what` after `bound`.
    template <class Predicate>
    void WaitFor(const std::string& what, Predicate done, std::chrono::milliseconds bound = 30s) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until)
                Fail("timed out after " + std::to_string(bound.count()) + " ms waiting for " +
                     what);
            std::this_thread::sleep_for(50ms);
        }
    }

    // A REST call to the machine's instance: the response body; throws unless 2xx.
    std::string Rest(const Machine& m, const std::string& method, const std::string& path,
                     const std::string& body = "");
    // The files in Syncthing's global index of the shared folder (top level).
    std::vector<std::string> IndexedFiles(const Machine& m);

    // The Items value of a registry file; empty when it is missing or does not parse.
    static std::optional<std::vector<std::uint8_t>> Items(const fs::path& registry);

    [[noreturn]] void Fail(const std::string& what) const;

private:
    void WriteConfig(const Machine& self, const Machine& other) const;
    void StartOnce();
    bool Responds(const Machine& m);
    void SetPaused(bool paused);
    std::string LogTail(const Machine& m) const;

    Machine FMachines[2];
    std::optional<testsupport::ChildProcess> FProcesses[2];
};

} // namespace synctest
