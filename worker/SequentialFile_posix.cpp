// POSIX: the hint is given on the open file, which never keeps others from changing it. No call
// ends a read that is blocked in the kernel; the close's time limit covers that.

#include "worker/SequentialFile.h"

#include <wx/file.h>
#include <wx/filefn.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
long long Nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}
} // namespace

ReadMemory TakeReadMemory(std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Where transparent huge pages are given only on request (Debian's default), memory aligned
    // to 2 MiB and asked for them is mapped in 2 MiB pages: the cached reads of a file took a
    // third less of the system's time, and the hash over them ran as fast as over bytes never
    // copied. Elsewhere, or when the system has none to give, it is ordinary memory.
    constexpr std::size_t hugePage = 2 * 1024 * 1024;
    void* bytes = nullptr;
    if (posix_memalign(&bytes, hugePage, size) != 0)
        throw std::bad_alloc();
    madvise(bytes, size, MADV_HUGEPAGE); // only advice
#else
    void* bytes = std::malloc(size);
    if (!bytes)
        throw std::bad_alloc();
#endif
    return ReadMemory(static_cast<unsigned char*>(bytes));
}

void ReadMemoryRelease::operator()(unsigned char* bytes) const
{
    std::free(bytes);
}

bool OpenSequential(wxFile& file, const wxString& path, unsigned long& error)
{
    // Opened here rather than by the toolkit's file class, which would log a message of its own
    // with the path as it is: the worker words it, with the name as the path box shows it.
    const int fd = wxOpen(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd == -1)
    {
        error = static_cast<unsigned long>(errno);
        return false;
    }
    file.Attach(fd);
    // Only advice: a system that ignores it reads the file just the same.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool TakeFileState(const wxFile& file, FileState& state, unsigned long& error)
{
    struct stat info;
    if (fstat(file.fd(), &info) != 0)
    {
        error = static_cast<unsigned long>(errno);
        return false;
    }
    state.volume = static_cast<unsigned long long>(info.st_dev);
    state.id = static_cast<unsigned long long>(info.st_ino);
    state.length = static_cast<long long>(info.st_size);
    state.written = Nanoseconds(info.st_mtim);
    state.changed = Nanoseconds(info.st_ctim);
    return true;
}

long long ReadAt(const wxFile& file, unsigned char* buffer, std::size_t size, long long offset, unsigned long& error)
{
    const ssize_t n = pread(file.fd(), buffer, size, static_cast<off_t>(offset));
    if (n < 0)
        error = static_cast<unsigned long>(errno);
    return n;
}

bool IsInterruptedRead(unsigned long code)
{
    return code == EINTR;
}

bool IsNotReadyRead(unsigned long code)
{
    return code == EAGAIN;
}

const long long kFileTimeStep = 2000000000LL;

long long FileTimeNow()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

void CancelBlockedRead(wxThread&) {}

bool IsCancelledRead(unsigned long)
{
    return false;
}
