#include "worker/TestProbe.h"

#ifdef KORVELIN_TEST_PROBES

#include <atomic>
#include <chrono>
#include <thread>

// Marks a program that carries the hooks, so that a release can be checked to have none.
extern const char kTestProbesMarker[];
__attribute__((used)) const char kTestProbesMarker[] = "KORVELIN-TEST-HOOKS-PRESENT";

namespace
{
struct Probe
{
    std::atomic<int> milliseconds{0};
    std::atomic<int> times{0};
    std::atomic<int> releases{0};
};
Probe g_probes[2];
} // namespace

void SetWorkerProbe(ProbePoint point, int milliseconds, int times)
{
    Probe& probe = g_probes[static_cast<int>(point)];
    probe.milliseconds = milliseconds;
    probe.times = times;
    probe.releases = 0;
}

int WorkerProbeReleases(ProbePoint point)
{
    return g_probes[static_cast<int>(point)].releases;
}

void WorkerProbe(ProbePoint point)
{
    Probe& probe = g_probes[static_cast<int>(point)];
    int left = probe.times.load();
    while (left > 0 && !probe.times.compare_exchange_weak(left, left - 1))
    {
    }
    if (left > 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(probe.milliseconds.load()));
        ++probe.releases;
    }
}

#endif
