/*
 * Measures processes and file reads through Linux calls and /proc. ResetPeakRss before a piece of
 * work lets PeakRssMiB afterwards report the peak since then. DropFromCache makes a following
 * RunTool read from the medium, while ReadDirect goes past the page cache by itself; both report a
 * failed read or tool as negative seconds.
 */
#include "bench/System.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}
} // namespace

CpuTime ProcessCpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

double PeakRssMiB()
{
    std::ifstream status("/proc/self/status");
    // The kernel gives this in kB, and stod skips the blanks and stops at the unit: "VmHWM: 20480
    // kB" gives 20.0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeakRss()
{
    // Writing 5 lowers the peak to the current resident size, not to zero.
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool CanReadCold()
{
    return true;
}

void DropFromCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return;
    // Dirty pages are written out first, since POSIX_FADV_DONTNEED leaves them in the cache.
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

double ReadDirect(const std::string& path)
{
    // O_DIRECT needs aligned buffers and lengths: 4 MiB is a multiple of the 4096-byte alignment.
    constexpr std::size_t block = 4 << 20;
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, block) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd == -1)
    {
        std::free(buffer);
        return -1;
    }
    ssize_t n = 0;
    while ((n = read(fd, buffer, block)) > 0)
        continue;
    close(fd);
    std::free(buffer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return n == 0 ? seconds : -1;
}

ToolRun RunTool(const std::string& tool, const std::string& path)
{
    ToolRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The copy on descriptor 1 lacks O_CLOEXEC, so it alone survives the exec.
        dup2(out[1], 1);
        execlp(tool.c_str(), tool.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end open, the read loop would never see the end of the output.
    close(out[1]);
    std::string output;
    char chunk[256];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives this child's CPU time alone, where RUSAGE_CHILDREN would add up earlier tools.
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
    run.firstWord = output.substr(0, output.find(' '));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.seconds = -1;
    return run;
}
