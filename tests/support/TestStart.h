// What every test program does before its first test, whichever main it has.
#pragma once

namespace testsupport {

// Starts, before any test, the thread GoogleTest keeps on Windows to watch this thread (it
// would start it at the first SCOPED_TRACE or failure), and waits until that thread runs.
// Under 32-bit Wine 8.0 a thread that the process's exit finds still starting takes the whole
// process down with SIGSEGV (its signal handler runs with the C library's %gs selector unset),
// and a short test ends right after its first SCOPED_TRACE. Nothing to do elsewhere.
void StartTestFrameworkThreads();

} // namespace testsupport
