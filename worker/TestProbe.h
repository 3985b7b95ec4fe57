#pragma once

// Points in a worker's last steps where a test build can hold the worker for a while, to widen
// the intervals in which it races the main thread. Other builds compile them to nothing.
enum class ProbePoint
{
    AfterCompletion,    // the completion event has been posted
    BeforeDeregistering // the destructor is about to take the panel's lock
};

#ifdef KORVELIN_TEST_PROBES
// Holds the next `times` workers that pass the point for the given time (tests only).
void SetWorkerProbe(ProbePoint point, int milliseconds, int times = 1);
// How many held workers have gone on past the point since it was set.
int WorkerProbeReleases(ProbePoint point);
void WorkerProbe(ProbePoint point);
#else
inline void WorkerProbe(ProbePoint) {}
#endif
