#include "panel/CloseDeadline.h"

#include "panel/Platform.h"

CloseDeadline::CloseDeadline(std::chrono::milliseconds limit)
{
    // A thread of its own: on Windows the main thread waits for a worker inside the toolkit's
    // stop request, which has no time limit.
    m_watch = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_met.wait_for(lock, limit, [this] { return m_done; }))
            Platform::EndProcessNow();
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
