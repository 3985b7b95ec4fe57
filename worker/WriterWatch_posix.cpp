// Linux: the handler of a lease's break gives the lease up at once, so that the writer's open,
// which the system holds until then (for up to /proc/sys/fs/lease-break-time, 45 s), goes on in a
// moment. The worker then finds the lease gone.

#include "worker/WriterWatch.h"

#include <wx/file.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// How the file systems that the system names by a number of their own are reached by writers.
enum class Reach
{
    DiskHere,   // a disk's file system: writers go through this system, which writes dirty pages
                // back, and a store through a mapping into a clean page moves the file's times
    MemoryHere, // writers go through this system, whose pages are never written back
    Elsewhere   // writers may pass this system by (FUSE over a store, network), or nothing is known
};

// Of the file system of `type` (fstatfs) that holds the file of `file`.
Reach ReachOf(unsigned long type, const struct stat& file)
{
    switch (type)
    {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0x3153464AUL: // JFS
    case REISERFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC: // FAT
    case EXFAT_SUPER_MAGIC:
    case 0x7366746EUL: // NTFS (ntfs3)
    case 0x4244UL: // HFS
    case 0x482BUL: // HFS+
    case UDF_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case 0xCA451A4EUL: // bcachefs
    // Read-only file systems: nothing writes to their files.
    case SQUASHFS_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
    case CRAMFS_MAGIC:
        return Reach::DiskHere;
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    // Its files are those of the file system beneath, which it does not name (a live system's is
    // memory).
    case OVERLAYFS_SUPER_MAGIC:
        return Reach::MemoryHere;
    case FUSE_SUPER_MAGIC:
        // fuseblk: a device that is written only through the mount, which is a block device's.
        return major(file.st_dev) != 0 ? Reach::MemoryHere : Reach::Elsewhere;
    default:
        return Reach::Elsewhere;
    }
}

// NFS 4 and SMB grant a lease only while the server has given this client a delegation or an
// oplock, and refuse it as they refuse one for a writer: there the refusal says nothing of writers.
bool RefusesLeasesForItsOwnReasons(unsigned long type)
{
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == 0xFF534D42UL /* CIFS */ ||
           type == 0xFE534D42UL /* SMB 2 and later */;
}

// The system's own setting, in hundredths of a second, or -1.
long long WritebackSetting(const char* name)
{
    std::ifstream file(std::string("/proc/sys/vm/") + name);
    long long value = -1;
    if (!(file >> value))
        return -1;
    return value;
}

// Within how long of its first store the system has written a dirty page of a disk's file back,
// in nanoseconds, with room for a system that is busy with its disks; -1 where it never does on
// its own (periodic write-back off).
long long WritebackWithin()
{
    const long long expire = WritebackSetting("dirty_expire_centisecs");
    const long long interval = WritebackSetting("dirty_writeback_centisecs");
    if (expire < 0 || interval <= 0)
        return -1;
    return 2 * (expire + interval) * 10000000LL;
}
} // namespace

WriterWatch::Start WriterWatch::Begin(const wxFile& file)
{
    const int fd = file.fd();
    struct statfs volume;
    struct stat info;
    const bool known = fstatfs(fd, &volume) == 0 && fstat(fd, &info) == 0;
    // Neither a lease's refusal nor the times are taken to tell anything where this is not known.
    const auto type = known ? static_cast<unsigned long>(volume.f_type) : 0UL;
    const Reach reach = known ? ReachOf(type, info) : Reach::Elsewhere;
    m_port.localWriters = reach != Reach::Elsewhere;
    m_port.writtenBack = reach == Reach::DiskHere;
    if (!HandleLeaseBreaks() || fcntl(fd, F_SETSIG, LeaseSignal()) != 0 || fcntl(fd, F_SETOWN, getpid()) != 0)
        return Start::Unwatched;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
    {
        m_port.descriptor = fd;
        return Start::Watching;
    }
    // EAGAIN: the file is open for writing, or mapped for writing, somewhere. EACCES: the user
    // does not own the file; EINVAL: the file system has no leases.
    return errno == EAGAIN && known && !RefusesLeasesForItsOwnReasons(type) ? Start::WriterPresent : Start::Unwatched;
}

bool WriterWatch::WriterCame()
{
    if (m_port.descriptor == -1)
        return m_broken;
    // A broken lease reads as F_UNLCK, both while the break is pending and once it is given up.
    m_broken = m_broken || fcntl(m_port.descriptor, F_GETLEASE) != F_RDLCK;
    return m_broken;
}

bool WriterWatch::SeesEveryWriter() const
{
    return m_port.descriptor != -1 && m_port.localWriters;
}

bool WriterWatch::TimesShowEveryChange(const FileState& atOpen, long long now) const
{
    // Every page that a mapping dirtied moved the times when it did, so by this long after the
    // last change each is clean again, and the next store through a mapping moves them.
    static const long long within = WritebackWithin();
    return m_port.writtenBack && within >= 0 && LastChange(atOpen) < now - within - kFileTimeStep;
}

void WriterWatch::ForgetKeptBytes(const wxFile& file) const
{
    // Only advice, but Linux drops the pages that it keeps and that are not dirty.
    if (!m_port.localWriters)
        posix_fadvise(file.fd(), 0, 0, POSIX_FADV_DONTNEED);
}

bool WriterWatch::HeldForWritingNow(const wxFile&) const
{
    return false; // a lease, where there is one, has told of it
}

void WriterWatch::End()
{
    // A lease that broke has been given up by the handler already.
    if (m_port.descriptor != -1 && !WriterCame())
        fcntl(m_port.descriptor, F_SETLEASE, F_UNLCK);
    m_port.descriptor = -1;
}

WriterWatch::~WriterWatch()
{
    End();
}
