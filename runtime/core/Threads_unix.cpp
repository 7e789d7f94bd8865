#include "Threads.h"

// A POSIX process ends cleanly whatever its threads are doing.
bool AwaitStartingThreads(std::chrono::milliseconds) {
    return true;
}
