/*
 * Keeps the system's slim lock and condition variable in the classes' own pointer members, so the
 * header needs no windows.h.
 */
#include "worker/ReaderSync.h"

#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the system's lock and condition are one pointer each");

namespace
{
// By reference, because the member's own storage is the lock.
PSRWLOCK Native(void*& lock)
{
    return reinterpret_cast<PSRWLOCK>(&lock);
}
} // namespace

void ReaderMutex::lock()
{
    ::AcquireSRWLockExclusive(Native(m_lock));
}

void ReaderMutex::unlock()
{
    ::ReleaseSRWLockExclusive(Native(m_lock));
}

bool ReaderMutex::try_lock()
{
    return ::TryAcquireSRWLockExclusive(Native(m_lock)) != 0;
}

void ReaderCondition::notify_all()
{
    ::WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&m_condition));
}

// A timeout and an early wake-up return alike, so callers test their predicate again.
void ReaderCondition::Sleep(ReaderMutex& mutex, long milliseconds)
{
    ::SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&m_condition), Native(mutex.m_lock),
                                milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds), 0);
}
