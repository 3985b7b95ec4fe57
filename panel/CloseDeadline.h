#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// How long a close waits for the workers before the process ends without them. A worker stops
// within one read of a piece; only a read that does not return (a share whose server has gone)
// takes longer, and it may never end.
constexpr std::chrono::milliseconds CLOSE_WAIT_LIMIT{3000};

// Ends the process, with exit code 0, unless it is destroyed within the limit. Set up when a
// close begins to wait for the workers: the window is already hidden, nothing is written
// anywhere, so a process that ends this way loses nothing, while one that waits for good would
// live on unseen, holding the file open.
class CloseDeadline
{
public:
#ifdef KORVELIN_TEST_PROBES
    // The exit code of a process that a deadline ends (tests only). The suite sets one that is
    // not 0, so that a run that a held or stuck worker cut short does not pass for a run whose
    // tests all passed; the test of the deadline itself sets 0 again.
    static void SetExitCode(int code);
#endif

    explicit CloseDeadline(std::chrono::milliseconds limit = CLOSE_WAIT_LIMIT);
    ~CloseDeadline();

    CloseDeadline(const CloseDeadline&) = delete;
    CloseDeadline& operator=(const CloseDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_met;
    bool m_done = false; // guarded by m_mutex
    std::thread m_watch;
};
