// The wait for threads still starting, with a thread held before it runs: a thread made
// suspended is known to the system but has run none of its code.
#include "Threads.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

DWORD WINAPI Nothing(LPVOID) {
    return 0;
}

struct CloseHandleOf {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

} // namespace

TEST(Threads, AThreadIsWaitedForUntilItRuns) {
    using std::chrono::milliseconds;
    EXPECT_TRUE(AwaitStartingThreads(milliseconds(5000))) << "none starting before";

    // Twice: a thread that has ended must no longer count as running for the next.
    for (const char* round : {"first thread", "second thread"}) {
        SCOPED_TRACE(round);
        const std::unique_ptr<void, CloseHandleOf> thread(
            CreateThread(nullptr, 0, Nothing, nullptr, CREATE_SUSPENDED, nullptr));
        ASSERT_TRUE(thread);
        EXPECT_FALSE(AwaitStartingThreads(milliseconds(50))) << "held before it runs";

        ASSERT_NE(ResumeThread(thread.get()), DWORD(-1));
        EXPECT_TRUE(AwaitStartingThreads(milliseconds(5000))) << "running, or already ended";
        ASSERT_EQ(WaitForSingleObject(thread.get(), 5000), WAIT_OBJECT_0);
        EXPECT_TRUE(AwaitStartingThreads(milliseconds(5000))) << "ended";
    }
}
