// A model disk for the benchmark: a FUSE file system with one read-only file, /file, whose bytes
// are in memory and are served at a fixed rate, one transfer at a time, as a disk serves them:
// each request's transfer starts when the one before it has ended and takes its size over the
// rate. As a disk takes the next command while it transfers, requests are taken on several
// threads, so that the file system's own overhead for a request (FUSE's round trip, tens of
// microseconds) overlaps the transfer before it instead of adding to it. Every open starts
// cold: the kernel keeps none of the file's pages from an earlier one.
//   korvelin_model_disk MOUNT-POINT SIZE-IN-BYTES BYTES-PER-SECOND
// Runs in the foreground until unmounted (fusermount3 -u MOUNT-POINT).
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <errno.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>

static unsigned char* g_bytes;
static off_t g_size;
static double g_rate;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static long long g_busyUntil; // when the last transfer taken ends, in nanoseconds of CLOCK_MONOTONIC

static long long Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config)
{
    (void)connection;
    config->kernel_cache = 0; // the pages of the file are dropped at every open
    config->attr_timeout = 3600;
    config->entry_timeout = 3600;
    return NULL;
}

static int Getattr(const char* path, struct stat* info, struct fuse_file_info* file)
{
    (void)file;
    memset(info, 0, sizeof *info);
    if (strcmp(path, "/") == 0)
    {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, "/file") != 0)
        return -ENOENT;
    info->st_mode = S_IFREG | 0444;
    info->st_nlink = 1;
    info->st_size = g_size;
    info->st_mtime = 1;
    info->st_ctime = 1;
    return 0;
}

static int Readdir(const char* path, void* entries, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* file,
                   enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)file;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(entries, ".", NULL, 0, 0);
    fill(entries, "..", NULL, 0, 0);
    fill(entries, "file", NULL, 0, 0);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file)
{
    if (strcmp(path, "/file") != 0)
        return -ENOENT;
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    (void)file;
    if (offset >= g_size)
        return 0;
    if ((off_t)size > g_size - offset)
        size = (size_t)(g_size - offset);
    pthread_mutex_lock(&g_lock);
    const long long now = Now();
    const long long start = g_busyUntil > now ? g_busyUntil : now;
    const long long end = start + (long long)((double)size / g_rate * 1e9);
    g_busyUntil = end;
    pthread_mutex_unlock(&g_lock);
    memcpy(buffer, g_bytes + offset, size);
    const struct timespec until = {(time_t)(end / 1000000000LL), (long)(end % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR)
        continue;
    return (int)size;
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: %s MOUNT-POINT SIZE-IN-BYTES BYTES-PER-SECOND\n", argv[0]);
        return 2;
    }
    g_size = (off_t)strtoll(argv[2], NULL, 10);
    g_rate = strtod(argv[3], NULL);
    g_bytes = malloc((size_t)g_size);
    if (g_size <= 0 || g_rate <= 0 || g_bytes == NULL)
        return 2;
    // The same bytes as the benchmark's other files: xorshift64 from the same seed.
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    for (off_t at = 0; at < g_size; at += 8)
    {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        memcpy(g_bytes + at, &state, g_size - at < 8 ? (size_t)(g_size - at) : 8);
    }
    // Wakes at the end of each transfer, not up to the default 50 us later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    static const struct fuse_operations operations = {
        .getattr = Getattr, .open = Open, .read = Read, .readdir = Readdir, .init = Init};
    // In the foreground. The idle threads are bounded because libfuse 3.14 warns at every mount
    // about its own default, which is unbounded.
    char* arguments[] = {argv[0], argv[1], "-f", "-o", "ro,fsname=korvelin-model-disk,max_idle_threads=10", NULL};
    return fuse_main(5, arguments, &operations, NULL);
}
