#pragma once

// Points in a worker's steps where a test build can hold the worker for a while, to widen the
// intervals in which it races the main thread, or to let a test act on the file while the worker
// is in the middle of it. Other builds compile them to nothing.
enum class ProbePoint
{
    BeforeReadingABlock, // the file is open and its state taken; the next block is about to be read
    BeforeHashingAPiece, // bytes that have been read are about to be hashed
    AfterCompletion,     // the completion event has been posted
    BeforeDeregistering  // the destructor is about to take the slot's lock
};

#ifdef KORVELIN_TEST_PROBES
// Holds the next `times` workers that pass the point, after letting `skip` passes go by, for the
// given time or until released (tests only).
void SetWorkerProbe(ProbePoint point, int milliseconds, int times = 1, int skip = 0);
// How many held workers have gone on past the point since it was set.
int WorkerProbeReleases(ProbePoint point);
// Whether a worker is being held at the point now.
bool WorkerProbeHolding(ProbePoint point);
// Lets a worker that is held at the point go on at once.
void ReleaseWorkerProbe(ProbePoint point);
void WorkerProbe(ProbePoint point);
#else
inline void WorkerProbe(ProbePoint) {}
#endif
