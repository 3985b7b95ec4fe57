#include "panel/CloseDeadline.h"

#include "panel/Platform.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<int> g_exitCode{0};
} // namespace

#ifdef KORVELIN_TEST_PROBES
void CloseDeadline::SetExitCode(int code)
{
    g_exitCode = code;
}
#endif

CloseDeadline::CloseDeadline(std::chrono::milliseconds limit)
{
    // A thread of its own: on Windows the main thread waits for a worker inside the toolkit's
    // stop request, which has no time limit.
    m_watch = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_met.wait_for(lock, limit, [this] { return m_done; }))
        {
            if (g_exitCode != 0)
                std::fprintf(stderr, "a close did not end within %lld ms: the process ends with %d\n",
                             static_cast<long long>(limit.count()), g_exitCode.load());
            Platform::EndProcessNow(g_exitCode);
        }
    });
}

CloseDeadline::~CloseDeadline()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_met.notify_one();
    m_watch.join();
}
