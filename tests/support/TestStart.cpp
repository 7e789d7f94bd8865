#include "TestStart.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<unsigned> threadsAttached{0};

// The loader calls a program's TLS callbacks in every new thread, once it runs Windows code.
void NTAPI NoteThreadAttach(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH)
        ++threadsAttached;
}

// After the C runtime's own callbacks (.CRT$XLC, .CRT$XLD), before the end of the list (.CRT$XLZ).
__attribute__((section(".CRT$XLY"), used)) PIMAGE_TLS_CALLBACK noteThreadAttach = NoteThreadAttach;

} // namespace
#endif

namespace testsupport {

void StartTestFrameworkThreads() {
#ifdef _WIN32
    const unsigned before = threadsAttached;
    { ::testing::ScopedTrace first(__FILE__, __LINE__, "GoogleTest starts its watcher"); }
    // Bounded: were the callback never called, the tests would only start later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threadsAttached == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

} // namespace testsupport
