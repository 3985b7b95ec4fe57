// Windows: the benchmark runs cached only, with no peers (Windows has no md5sum).
#include "bench/System.h"

#include <fstream>
#include <windows.h>
#include <psapi.h>

namespace
{
double Seconds(const FILETIME& time)
{
    // A FILETIME counts 100-nanosecond units in two 32-bit halves. The high half is widened before
    // the shift, which would not fit in 32 bits: high 1 and low 0 give 4294967296 / 1e7, about
    // 429.5 seconds.
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}
} // namespace

CpuTime ProcessCpuTime()
{
    FILETIME created, ended, system, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user))
        return {};
    // GetProcessTimes fills in kernel time before user time, but CpuTime takes user first.
    return {Seconds(user), Seconds(system)};
}

double PeakRssMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

void ResetPeakRss() {}

bool CanReadCold()
{
    return false;
}

void DropFromCache(const std::string&) {}

double ReadDirect(const std::string&)
{
    return -1;
}

ToolRun RunTool(const std::string&, const std::string&)
{
    return {};
}
