#include "Threads.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>

namespace {

// Threads that have run Windows code in this process, less those that have ended; the first
// thread is not counted, as the loader tells it no attach.
std::atomic<long> threadsRunning{0};

// The loader calls a program's TLS callbacks in every thread once it has started and again
// when it ends.
void NTAPI NoteThread(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH)
        ++threadsRunning;
    else if (reason == DLL_THREAD_DETACH)
        --threadsRunning;
}

// After the C runtime's own callbacks (.CRT$XLC, .CRT$XLD), before the end of the list (.CRT$XLZ).
__attribute__((section(".CRT$XLY"), used)) PIMAGE_TLS_CALLBACK noteThread = NoteThread;

// The threads the system has for this process, started or not; -1 when it cannot tell.
long ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = GetCurrentProcessId();
    long count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return count;
}

} // namespace

bool AwaitStartingThreads(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const long all = ThreadsOfThisProcess();
        const long running = 1 + threadsRunning;
        if (all < 0 || all <= running)
            return all >= 0;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(1);
    }
}
