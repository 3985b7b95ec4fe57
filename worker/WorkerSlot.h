#pragma once

#include <wx/thread.h>

class SingleFileThread;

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
