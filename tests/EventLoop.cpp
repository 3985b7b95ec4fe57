/*
 * Polls a condition while letting the toolkit handle dispatched, pending and idle events between
 * checks.
 */
#include "tests/EventLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

void PumpEvents()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr)
        loop->DispatchTimeout(5);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate())
    {
        // One last check counts a condition that became true just at the deadline.
        if (std::chrono::steady_clock::now() >= deadline)
            return predicate();
        PumpEvents();
    }
    return true;
}
