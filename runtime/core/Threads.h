// This process's threads, where the systems differ.
#pragma once

#include <chrono>

// Waits, at most `bound`, until no thread of this process is still starting, and says whether
// none is. A program calls it just before it ends: under 32-bit Wine 8.0 the end of a process
// takes it down with SIGSEGV when it meets a thread still starting (the thread's signal
// handler runs before its %gs selector is set), and the system's thread pool and the test
// framework start threads of their own at any time. Elsewhere it returns true at once.
bool AwaitStartingThreads(std::chrono::milliseconds bound);

// Declared first in a main, so that it is the last thing to go: waits for the threads still
// starting when the main ends, by whichever return.
struct TAwaitStartingThreadsAtEnd {
    TAwaitStartingThreadsAtEnd() = default;
    TAwaitStartingThreadsAtEnd(const TAwaitStartingThreadsAtEnd&) = delete;
    TAwaitStartingThreadsAtEnd& operator=(const TAwaitStartingThreadsAtEnd&) = delete;
    ~TAwaitStartingThreadsAtEnd() { AwaitStartingThreads(std::chrono::seconds(5)); }
};
