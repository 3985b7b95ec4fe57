#pragma once

// The runs that the benchmark times: Korvelin in its real window, the peers (md5sum, sha1sum),
// the medium alone (a read past the page cache, or a cached file read with no hash) and the hash
// alone (over bytes in memory).

#include "bench/System.h"

#include <chrono>
#include <cstddef>
#include <string>

class wxWindow;

struct Run
{
    double seconds = -1; // negative where the run could not be made
    CpuTime cpu;          // the processor time that the run took, user and system
    std::string digest;   // in upper-case hexadecimal
    double peakMiB = 0;   // Korvelin's peak resident memory
    double stallMs = 0;   // the event loop's longest stall, where metered
};

// A fresh window, the file and the algorithm chosen, Calculate pressed: until the result box
// shows the digest, with the window's own event loop waiting for events as it does for a user.
// With `meterStalls`, a 5 ms timer on the main thread measures the loop's longest stall; it
// wakes the main thread 200 times a second, which a user's window never does, so it never runs
// in a timed run.
// A span of the benchmark's clock in seconds.
double Seconds(std::chrono::steady_clock::duration d);

Run RunInWindow(const std::string& path, const std::string& algorithm, bool cold, bool meterStalls = false);
// md5sum or sha1sum on the file.
Run RunPeer(const std::string& path, const std::string& algorithm, bool cold);
// The file read past the page cache: the medium's own time.
Run RunDirect(const std::string& path);
// The file read with the same calls as Korvelin's worker, by its readers into its buffers, with
// no hash: a cached file's own time.
Run RunReadAlone(const std::string& path);
// The same hash over the file's bytes already in memory, in the same pieces as Korvelin's.
Run RunInMemory(const unsigned char* bytes, std::size_t size, const std::string& algorithm);
// Closing the window while a calculation runs: milliseconds from the close request until the
// window is gone.
double MeasureClose(const std::string& path);
// Lets the toolkit, the display server and (under Wine) the Wine server finish drawing or
// taking down a window, so that this work does not fall into the next timed run.
void Settle();
