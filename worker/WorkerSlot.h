#pragma once

#include <wx/thread.h>

class SingleFileThread;

// Identifiers of the events that a worker posts to the window that started it.
// Progress (0-99) and completion (100, with the digest text) of a calculation.
constexpr int ID_WORKER_EVENT = 1005;
// A calculation that cannot give a digest; the event's integer is the WorkerFailure.
constexpr int ID_WORKER_FAILED = 1006;

// What a window that runs workers shares with them, and only under `lock`: the newest worker,
// which the close handling stops, and how many worker objects exist, the finished ones on their
// way to deletion included. The window must outlive all of them.
struct WorkerSlot
{
    WorkerSlot() = default;
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    wxCriticalSection lock;
    SingleFileThread* newest = nullptr;
    int live = 0;
};
