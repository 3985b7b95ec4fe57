#pragma once

#include <chrono>

// How long a close may take, from the click on the window's close button to the end of the
// process. A worker stops within one read of a piece and a copy's hand-over within a second;
// only a read that does not return (a share whose server has gone) takes longer, and it may
// never end.
constexpr std::chrono::milliseconds CLOSE_WAIT_LIMIT{3000};

// The one clock of a close. Once started, the process ends, with exit code 0, unless it has
// ended by itself within the limit: the window is already hidden and nothing is written
// anywhere, so a process that ends this way loses nothing, while one that waited for good
// would live on unseen, holding the file open. It runs on to the end of the process, past the
// event loop: GTK offers its own clipboard (text copied from a box with Ctrl+C) to the
// clipboard manager once the loop has ended, and a manager that never answers holds it there
// for ten seconds.
namespace CloseDeadline
{
// Starts the clock; a close that has already started it keeps its time.
void Start(std::chrono::milliseconds limit = CLOSE_WAIT_LIMIT);

#if defined(KORVELIN_TEST_PROBES) || defined(KORVELIN_BENCH)
// Stops the clock (the tests and the benchmark only: their process goes on after a window's close).
void Stop();
#endif
#ifdef KORVELIN_TEST_PROBES
// The exit code of a process that the deadline ends (tests only). The suite sets one that is
// not 0, so that a run that a held or stuck worker cut short does not pass for a run whose
// tests all passed; the test of the deadline itself sets 0 again.
void SetExitCode(int code);
#endif
} // namespace CloseDeadline
