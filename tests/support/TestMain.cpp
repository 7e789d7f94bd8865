// The main of the test programs without a GUI.
#include "Threads.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const TAwaitStartingThreadsAtEnd threadsStarted;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
