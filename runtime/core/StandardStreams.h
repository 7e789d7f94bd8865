// The standard streams of a command-line program that a caller may have started it without,
// or whose reader may go away while it writes.
#pragma once

// Gives each standard stream (0 input, 1 output, 2 error) the process was started without a
// stand-in that reads nothing and takes every write, so that no file the process opens later
// takes its number (a confirmation would otherwise be written into that file). Returns which
// were missing: bit n for stream n. Off Windows only; on Windows it returns 0.
unsigned ReserveClosedStandardStreams();

// From now on a write to a pipe whose reader has gone fails with an error instead of ending
// the process (off Windows, where that is what happens by default).
void ReportBrokenPipes();
