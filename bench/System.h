#pragma once

// What the benchmark asks of the system, one file for each (System_posix.cpp, System_msw.cpp).

#include <string>

// Processor time of this process, or of its ended children, in seconds.
struct CpuTime
{
    double user = 0;
    double system = 0;
};
CpuTime ProcessCpuTime();

// The process's peak resident memory since the last reset, in MiB. Windows cannot reset it: a
// peak that stays flat from one file to a larger one shows that memory does not grow with it.
double PeakRssMiB();
void ResetPeakRss();

// Whether the system lets the benchmark read files cold (out of the page cache) and run peers.
bool CanReadCold();
// Writes the file's pages back and drops them from the page cache, so that the next read comes
// from the medium.
void DropFromCache(const std::string& path);
// Reads the whole file past the page cache (O_DIRECT), in blocks of 4 MiB, one after the other:
// how fast the medium itself gives the bytes. Seconds, or a negative number where it cannot.
double ReadDirect(const std::string& path);

// Runs the command with the file's path as its last argument and its output captured: the time
// from the start to its end, its processor time and its first word (a digest tool's digest).
struct ToolRun
{
    double seconds = -1; // negative where there is no such tool
    CpuTime cpu;
    std::string firstWord;
};
ToolRun RunTool(const std::string& tool, const std::string& path);
