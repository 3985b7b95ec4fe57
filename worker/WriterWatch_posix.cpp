// Linux: a read lease. The system tells of its break with a signal; the handler gives the lease
// up at once, so that the writer's open, which the system holds until then (for up to
// /proc/sys/fs/lease-break-time, 45 s), goes on in a moment. The worker then finds the lease gone.

#include "worker/WriterWatch.h"

#include <wx/file.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
// A real-time signal, so that the system says which descriptor's lease breaks; none that the C
// library or the toolkit takes for itself.
int LeaseSignal()
{
    return SIGRTMIN + 4;
}

void OnLeaseBreak(int, siginfo_t* info, void*)
{
    const int saved = errno;
    // Async-signal-safe. The descriptor may have been closed meanwhile, and its number taken by
    // another file: that file has no lease, and unlocking it does nothing.
    fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
    errno = saved;
}

// NFS 4 and SMB grant a lease only while the server has given this client a delegation or an
// oplock, and refuse it as they refuse one for a writer: there the refusal says nothing of writers.
bool RefusesLeasesForItsOwnReasons(int fd)
{
    struct statfs info;
    if (fstatfs(fd, &info) != 0)
        return true;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == 0xFF534D42UL /* CIFS */ ||
           type == 0xFE534D42UL /* SMB 2 and later */;
}

bool HandleLeaseBreaks()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_sigaction = OnLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        installed = sigaction(LeaseSignal(), &action, nullptr) == 0;
    });
    return installed;
}
} // namespace

WriterWatch::Start WriterWatch::Begin(const wxFile& file)
{
    const int fd = file.fd();
    if (!HandleLeaseBreaks() || fcntl(fd, F_SETSIG, LeaseSignal()) != 0 || fcntl(fd, F_SETOWN, getpid()) != 0)
        return Start::Unwatched;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
    {
        m_descriptor = fd;
        return Start::Watching;
    }
    // EAGAIN: the file is open for writing, or mapped for writing, somewhere. EACCES: the user
    // does not own the file; EINVAL: the file system has no leases.
    return errno == EAGAIN && !RefusesLeasesForItsOwnReasons(fd) ? Start::WriterPresent : Start::Unwatched;
}

bool WriterWatch::WriterCame()
{
    if (m_descriptor == -1)
        return false;
    // A broken lease reads as F_UNLCK, both while the break is pending and once it is given up.
    m_broken = m_broken || fcntl(m_descriptor, F_GETLEASE) != F_RDLCK;
    return m_broken;
}

void WriterWatch::End()
{
    if (m_descriptor != -1)
        fcntl(m_descriptor, F_SETLEASE, F_UNLCK);
    m_descriptor = -1;
}

WriterWatch::~WriterWatch()
{
    End();
}
