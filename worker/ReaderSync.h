#pragma once

// The lock and the condition that a reader's threads and its user wait on. Windows: the system's
// own slim lock and condition variable. The C++ runtime's (MinGW's winpthreads) are built of
// semaphores; under Wine every wake-up of a reader that waited for room cost the hashing thread
// about 70 µs, a twentieth of hashing the block. Elsewhere: the standard library's.

#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef _WIN32
class ReaderMutex
{
public:
    ReaderMutex() = default;
    ReaderMutex(const ReaderMutex&) = delete;
    ReaderMutex& operator=(const ReaderMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    friend class ReaderCondition;
    void* m_lock = nullptr; // an SRWLOCK, whose initial state is a null pointer
};

class ReaderCondition
{
public:
    ReaderCondition() = default;
    ReaderCondition(const ReaderCondition&) = delete;
    ReaderCondition& operator=(const ReaderCondition&) = delete;

    template <typename Predicate>
    void wait(std::unique_lock<ReaderMutex>& lock, Predicate ready)
    {
        while (!ready())
            Sleep(*lock.mutex(), -1);
    }
    template <typename Predicate>
    bool wait_for(std::unique_lock<ReaderMutex>& lock, std::chrono::milliseconds wait, Predicate ready)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!ready())
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return ready();
            Sleep(*lock.mutex(), static_cast<long>(left.count()));
        }
        return true;
    }
    void notify_all();

private:
    // Releases the lock, sleeps until woken or for `milliseconds` (-1: no limit), takes it again.
    void Sleep(ReaderMutex& mutex, long milliseconds);
    void* m_condition = nullptr; // a CONDITION_VARIABLE, whose initial state is a null pointer
};
#else
using ReaderMutex = std::mutex;
using ReaderCondition = std::condition_variable;
#endif
