/*
 * Starts a program with its standard input, output and error bound to files, follows it until it
 * ends, and reads what it wrote. The constructor writes the input to `<output>.in`, opens the
 * three files for the child (inheritable handles on Windows, spawn file actions elsewhere) and
 * starts it with this process's environment plus the changes; Fork instead runs a function in a
 * forked copy. Running, Wait, Stop and Kill learn of the end through Reap, which records the
 * status and sets FPid to -1. On Windows one mutex orders the making, reading and removal of
 * stream files and the starting of children.
 */
#include "ChildProcess.h"

#include "CodePage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Read to merge this process's environment with the changes before posix_spawn.
extern char** environ;
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& file) {
    // A file that cannot be opened yields an empty string.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::int64_t ThisProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return ::getpid();
#endif
}

// A folder of the child's own for its standard streams.
fs::path OwnFiles() {
    // The process id keeps apart concurrent test programs and the counter keeps apart the calls in
    // one: pid 4242's third call gets child-4242-3, and the streams become io.in, io.out and
    // io.err in it.
    static std::atomic<int> count{0};
    const fs::path folder =
        fs::temp_directory_path() /
        ("child-" + std::to_string(ThisProcessId()) + "-" + std::to_string(++count));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder / "io";
}

#ifdef _WIN32
// Every program started while a handle of this process is inheritable inherits it, whichever
// thread starts it, and the C runtime opens files inheritable: a child holding another child's
// files would keep them from being opened or removed. So the files of the standard streams
// are made, read and removed, and children started, one at a time.
std::mutex gStreams;

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
std::string QuoteArgument(const std::string& arg) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\'); // before the closing quote
    return quoted + "\"";
}

bool SameName(const std::string& a, const std::string& b) {
    // Case-insensitive, as Windows treats environment names; the size check comes first so a
    // prefix does not match.
    return a.size() == b.size() && _strnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// This process's environment with the changes, as CreateProcess takes it; empty for no change.
std::string EnvironmentBlock(const EnvChanges& changes) {
    // An empty block is passed as a null environment, so the child inherits this process's own.
    if (changes.empty())
        return {};
    std::vector<std::string> entries;
    char* all = GetEnvironmentStringsA();
    for (const char* e = all; *e; e += std::strlen(e) + 1)
        entries.emplace_back(e);
    FreeEnvironmentStringsA(all);
    for (const auto& [name, value] : changes) {
        std::erase_if(entries, [&](const std::string& entry) {
            // Names such as "=C:" start with '='.
            const std::size_t eq = entry.find('=', 1);
            return SameName(entry.substr(0, eq), name);
        });
        if (value)
            entries.push_back(name + "=" + *value);
    }
    std::string block;
    for (const std::string& entry : entries)
        block += entry + '\0';
    // The block ends with one more NUL after the last entry's own.
    return block + '\0';
}
#endif

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, StartOptions options)
    : FOutput(options.output), FOwnFiles(options.output.empty()) {
    if (argv.empty())
        throw std::invalid_argument("no program to start");
#ifdef _WIN32
    // Held until every handle is closed, so no child started by another thread inherits these
    // handles.
    const std::lock_guard lock(gStreams);
#endif
    if (FOwnFiles)
        FOutput = OwnFiles();
    const std::string in = FOutput.string() + ".in", out = FOutput.string() + ".out",
                      err = FOutput.string() + ".err";
    {
        // Written even when empty, so the child reads end of file at once; the scope closes it
        // before the child opens it.
        std::ofstream input(in, std::ios::binary | std::ios::trunc);
        input << options.input;
        if (!input.flush())
            throw std::runtime_error("cannot write " + in);
    }
#ifdef _WIN32
    // Inheritable, so the child receives them through STARTF_USESTDHANDLES.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const std::string& name, DWORD access, DWORD disposition) {
        return CreateFileA(name.c_str(), access, FILE_SHARE_READ, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE handles[] = {open(in, GENERIC_READ, OPEN_EXISTING),
                              open(out, GENERIC_WRITE, CREATE_ALWAYS),
                              open(err, GENERIC_WRITE, CREATE_ALWAYS)};
    bool started = false;
    DWORD failure = 0;
    if (handles[0] != INVALID_HANDLE_VALUE && handles[1] != INVALID_HANDLE_VALUE &&
        handles[2] != INVALID_HANDLE_VALUE) {
        // As a path of the build tree may be given with '/'.
        std::string program = argv[0];
        std::replace(program.begin(), program.end(), '/', '\\');
        std::string line = QuoteArgument(program);
        for (std::size_t i = 1; i < argv.size(); ++i)
            line += " " + QuoteArgument(argv[i]);
        std::string environment = EnvironmentBlock(options.env);
        const auto wide = [&](const std::string& text) {
            return options.utf8Arguments
                       ? fs::path(std::u8string(text.begin(), text.end())).wstring()
                       : FileSystemPath(text).wstring();
        };
        std::wstring wideLine = wide(line);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = handles[0];
        si.hStdOutput = handles[1];
        si.hStdError = handles[2];
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line, hence a non-const buffer; the
        // environment is ANSI, as no Unicode-environment flag is passed.
        started =
            CreateProcessW(wide(program).c_str(), wideLine.data(), nullptr, nullptr, TRUE, 0,
                           environment.empty() ? nullptr : environment.data(), nullptr, &si, &pi);
        // Read at once, before CloseHandle can change it.
        failure = GetLastError();
        if (started) {
            CloseHandle(pi.hThread);
            FProcess = pi.hProcess;
            FPid = pi.dwProcessId;
        }
    }
    // The parent's copies are closed whether or not the start worked; a started child keeps its
    // own inherited ones.
    for (const HANDLE h : handles)
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started)
        throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(failure));
#else
    // A map, so a change replaces the variable of the same name and a removal finds it.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) {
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
    // A copy, because posix_spawn takes non-const char pointers.
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 are opened in the child before the program runs.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: argv[0] is used as a path without a search of PATH.
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // A throwing constructor runs no destructor, so the folder made above is removed here.
        Release();
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    FPid = pid;
#endif
}

#ifndef _WIN32
ChildProcess ChildProcess::Fork(const std::function<void()>& body) {
    // No stream files: FOutput stays empty, so Out and Err give empty strings.
    ChildProcess child;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
    if (pid == 0) {
        int status = 0;
        try {
            body();
        } catch (...) {
            // A body that throws ends the child with status 1, one that returns with 0.
            status = 1;
        }
        ::_exit(status); // nothing of the test's own teardown runs twice
    }
    child.FPid = pid;
    return child;
}
#endif

ChildProcess::~ChildProcess() {
    // Stopped first, so the files are not removed while the child still writes them.
    Stop();
    Release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Stop();
        Release();
        // The moved-from object is left with no process and no files, so its destructor stops and
        // removes nothing.
        FPid = std::exchange(other.FPid, -1);
        FStatus = other.FStatus;
        FOutput = std::exchange(other.FOutput, {});
        FOwnFiles = std::exchange(other.FOwnFiles, false);
#ifdef _WIN32
        FProcess = std::exchange(other.FProcess, nullptr);
#endif
    }
    return *this;
}

bool ChildProcess::Running() {
    // A non-blocking reap, so a program that has ended is noticed here.
    Reap(false);
    return FPid > 0;
}

bool ChildProcess::Wait(std::chrono::milliseconds bound) {
#ifdef _WIN32
    // Windows waits on the process handle for `bound` milliseconds.
    if (FProcess &&
        WaitForSingleObject(FProcess, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0)
        Reap(true);
    return !Running();
#else
    // waitpid has no timeout, so the POSIX side polls every 2 ms until `bound` passes.
    const auto until = std::chrono::steady_clock::now() + bound;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
#endif
}

void ChildProcess::Stop([[maybe_unused]] std::chrono::milliseconds grace) {
    if (!Running())
        return;
#ifdef _WIN32
    Kill();
#else
    ::kill(static_cast<pid_t>(FPid), SIGTERM);
    if (!Wait(grace))
        Kill();
    // Set after any reap by Wait, so a program stopped this way reports -1 even when it exited
    // with a status of its own.
    FStatus = -1;
#endif
}

void ChildProcess::Kill() {
    if (!Running())
        return;
#ifdef _WIN32
    // Exit code 1, which the reap below records and the next line replaces with -1.
    TerminateProcess(FProcess, 1);
#else
    ::kill(static_cast<pid_t>(FPid), SIGKILL);
#endif
    // Blocks until the process is gone, so no zombie or open handle is left.
    Reap(true);
    FStatus = -1;
}

std::string ChildProcess::Out() const {
#ifdef _WIN32
    const std::lock_guard lock(gStreams);
#endif
    // Empty for a default or forked child, whose FOutput is empty.
    return FOutput.empty() ? std::string() : ReadWhole(FOutput.string() + ".out");
}

std::string ChildProcess::Err() const {
#ifdef _WIN32
    const std::lock_guard lock(gStreams);
#endif
    return FOutput.empty() ? std::string() : ReadWhole(FOutput.string() + ".err");
}

RunResult ChildProcess::Finish(std::chrono::milliseconds bound) {
    if (!Wait(bound))
        Stop(std::chrono::seconds(1));
    return {ExitStatus(), Out(), Err()};
}

void ChildProcess::Reap(bool block) {
    if (FPid <= 0)
        return;
#ifdef _WIN32
    // A process that has not ended is left as it is.
    if (!FProcess || WaitForSingleObject(FProcess, block ? INFINITE : 0) != WAIT_OBJECT_0)
        return;
    DWORD code = 0;
    // -1 when the exit code cannot be read.
    FStatus = GetExitCodeProcess(FProcess, &code) ? static_cast<int>(code) : -1;
    CloseHandle(FProcess);
    FProcess = nullptr;
    FPid = -1;
#else
    int status = 0;
    // Returns the id once the child has ended; under WNOHANG 0 while it runs.
    if (::waitpid(static_cast<pid_t>(FPid), &status, block ? 0 : WNOHANG) == FPid) {
        // A child ended by a signal gets -1.
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        FPid = -1;
    }
#endif
}

void ChildProcess::Release() {
    if (!FOwnFiles)
        return;
#ifdef _WIN32
    const std::lock_guard lock(gStreams);
#endif
    std::error_code ignored;
    // FOutput's parent is the child-pid-count folder made by OwnFiles; errors are ignored so the
    // destructor never throws.
    fs::remove_all(FOutput.parent_path(), ignored);
    // Cleared so a later call, as from the destructor, removes nothing more.
    FOwnFiles = false;
}

RunResult RunProgram(const std::vector<std::string>& argv, StartOptions options,
                     std::chrono::milliseconds bound) {
    // The child's own files are read by Finish before its destructor removes them.
    ChildProcess child(argv, std::move(options));
    return child.Finish(bound);
}

fs::path ThisProgramsFolder() {
#ifdef _WIN32
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // n characters were written, so the string stops at the path's end.
    return fs::path(std::string(self, n)).parent_path();
#else
    // The link the Linux kernel keeps to the running program's file.
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

} // namespace testsupport
