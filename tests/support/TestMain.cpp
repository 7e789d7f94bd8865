// The main of the test programs without a GUI.
#include "TestStart.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::StartTestFrameworkThreads();
    return RUN_ALL_TESTS();
}
