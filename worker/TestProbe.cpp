/*
 * Lets a test hold worker threads at chosen points, in builds that define KORVELIN_TEST_PROBES. A
 * test sets a point, a worker that reaches it waits there, and the test's release or the time
 * limit lets it go on. One mutex guards the state of all points.
 */
#include "worker/TestProbe.h"

#ifdef KORVELIN_TEST_PROBES

#include <chrono>
#include <condition_variable>
#include <mutex>

// Marks a program that carries the hooks, so that a release can be checked to have none.
extern const char kTestProbesMarker[];
// Const alone would give it internal linkage; the extern declaration prevents that.
__attribute__((used)) const char kTestProbesMarker[] = "KORVELIN-TEST-HOOKS-PRESENT";

namespace
{
struct Probe
{
    int milliseconds = 0;
    int times = 0;
    int skip = 0;
    int releases = 0;
    bool holding = false;
    bool released = false;
};
std::mutex g_mutex;
std::condition_variable g_changed;
// Indexed by ProbePoint's value: a fifth point needs a fifth element.
Probe g_probes[4];

Probe& ProbeAt(ProbePoint point)
{
    return g_probes[static_cast<int>(point)];
}
} // namespace

void SetWorkerProbe(ProbePoint point, int milliseconds, int times, int skip)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Probe& probe = ProbeAt(point);
    probe = Probe{};
    probe.milliseconds = milliseconds;
    probe.times = times;
    probe.skip = skip;
}

int WorkerProbeReleases(ProbePoint point)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return ProbeAt(point).releases;
}

bool WorkerProbeHolding(ProbePoint point)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return ProbeAt(point).holding;
}

void ReleaseWorkerProbe(ProbePoint point)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ProbeAt(point).released = true;
    }
    g_changed.notify_all();
}

void WorkerProbe(ProbePoint point)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    Probe& probe = ProbeAt(point);
    // With skip 2 and times 1, the third pass is held.
    if (probe.skip > 0)
    {
        --probe.skip;
        return;
    }
    if (probe.times <= 0)
        return;
    --probe.times;
    probe.holding = true;
    // Discards a release made before this hold began.
    probe.released = false;
    // The wait gives up the mutex, so a test can release; the predicate ignores other points'
    // wake-ups.
    g_changed.wait_for(lock, std::chrono::milliseconds(probe.milliseconds), [&probe] { return probe.released; });
    probe.holding = false;
    ++probe.releases;
}

#endif
