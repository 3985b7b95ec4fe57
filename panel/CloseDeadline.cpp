#include "panel/CloseDeadline.h"

#include "panel/Platform.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{
std::atomic<int> g_exitCode{0};

// Never destroyed: the watch waits on it while the process ends.
struct Clock
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false; // guarded by mutex
    unsigned round = 0;   // guarded by mutex; counts the starts, so that a stopped watch ends
};

Clock& TheClock()
{
    static Clock* clock = new Clock;
    return *clock;
}
} // namespace

namespace CloseDeadline
{
void Start(std::chrono::milliseconds limit)
{
    Clock& clock = TheClock();
    unsigned round = 0;
    {
        std::lock_guard<std::mutex> lock(clock.mutex);
        if (clock.running)
            return;
        clock.running = true;
        round = ++clock.round;
    }
    // A thread of its own: on Windows the main thread waits for a worker inside the toolkit's
    // stop request, which has no time limit, and everywhere the end of the process may wait
    // in the toolkit's clean-up.
    std::thread([&clock, limit, round] {
        std::unique_lock<std::mutex> lock(clock.mutex);
        if (clock.changed.wait_for(lock, limit, [&clock, round] { return clock.round != round || !clock.running; }))
            return;
        if (g_exitCode != 0)
            std::fprintf(stderr, "a close did not end within %lld ms: the process ends with %d\n",
                         static_cast<long long>(limit.count()), g_exitCode.load());
        Platform::EndProcessNow(g_exitCode);
    }).detach();
}

#if defined(KORVELIN_TEST_PROBES) || defined(KORVELIN_BENCH)
void Stop()
{
    Clock& clock = TheClock();
    {
        std::lock_guard<std::mutex> lock(clock.mutex);
        clock.running = false;
    }
    clock.changed.notify_all();
}
#endif

#ifdef KORVELIN_TEST_PROBES
void SetExitCode(int code)
{
    g_exitCode = code;
}
#endif
} // namespace CloseDeadline
