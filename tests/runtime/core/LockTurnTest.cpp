// A writer that saves back to back does not keep the registry lock from a waiting one.
#include "ChildProcess.h"
#include "Exception.h"
#include "RegistryLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(LockTurnTest, AWaiterGetsItsTurnFromAWriterThatTakesTheLockAgainAtOnce) {
    const auto folder = testsupport::FreshTestDir("lock-turn");
    testsupport::ScopedTestRegistry registry(folder);
    const std::string key = "\\Favorites";
    testsupport::ChildProcess writer = testsupport::ChildProcess::Fork([&] {
        for (;;) {
            const TRegistryLock lock(key);
            std::this_thread::sleep_for(20ms); // a save
        }
    });
    std::this_thread::sleep_for(100ms); // the other writer is at it
    // Twenty times its save, where a waiter that only polled lost every turn.
    SetRegistryLockTimeout(2s);
    bool taken = false;
    try {
        const TRegistryLock lock(key);
        taken = true;
    } catch (const ERegistryException& e) {
        ADD_FAILURE() << e.Message();
    }
    SetRegistryLockTimeout(0ms);
    writer.Kill();
    EXPECT_TRUE(taken);
}

} // namespace
#endif
