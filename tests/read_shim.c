/* A disk with faults, for one file: preloaded into the test program (LD_PRELOAD), it changes
 * what read(), pread() or open() does for the file named by KORVELIN_SHIM_PATH, as KORVELIN_SHIM_MODE says:
 *   "stall:MS@N"  the N-th read of the file first waits MS milliseconds (a slow share); the
 *                 file PATH.stalling exists from the start of that wait
 *   "stall-eio:MS@N"  the same wait, after which that read fails with EIO (a share that
 *                 gave up)
 *   "eintr@N"     the N-th read fails once with EINTR (a signal arrived), then reads go on
 *   "eio@N"       the N-th and every later read fail with EIO (a bad sector)
 *   "open-stall-eio:MS"  every open of the file waits MS milliseconds and then fails with EIO (a
 *                 share that gave up before the file was opened); the file PATH.opening exists
 *                 from the start of that wait
 * Reads are counted from the first read after the path was set. Other files read as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static pthread_mutex_t counting = PTHREAD_MUTEX_INITIALIZER;
static char counted_path[PATH_MAX];
static long reads;

/* Makes the file PATH.SUFFIX, which tells the test that the wait has begun, and waits. */
static void stall(const char *path, const char *suffix, long ms)
{
    char marker[PATH_MAX + 16];
    snprintf(marker, sizeof marker, "%s.%s", path, suffix);
    FILE *file = fopen(marker, "w");
    if (file)
        fclose(file);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

/* Whether this open of the path is to fail, after the wait. */
static int open_fails(const char *name)
{
    const char *path = getenv("KORVELIN_SHIM_PATH");
    const char *mode = getenv("KORVELIN_SHIM_MODE");
    long ms = 0;
    if (!path || !mode || !*path || !name || strcmp(name, path) != 0 || sscanf(mode, "open-stall-eio:%ld", &ms) != 1)
        return 0;
    stall(path, "opening", ms);
    errno = EIO;
    return 1;
}

/* The C library's own entries for open(), with or without large-file support. */
#define SHIM_OPEN(name)                                                           \
    int name(const char *path, int flags, ...)                                    \
    {                                                                             \
        static int (*real)(const char *, int, ...);                               \
        if (!real)                                                                \
            real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name);      \
        mode_t mode = 0;                                                          \
        if (flags & (O_CREAT | O_TMPFILE)) {                                      \
            va_list arguments;                                                    \
            va_start(arguments, flags);                                           \
            mode = va_arg(arguments, mode_t);                                     \
            va_end(arguments);                                                    \
        }                                                                         \
        if (open_fails(path))                                                     \
            return -1;                                                            \
        return real(path, flags, mode);                                           \
    }
SHIM_OPEN(open)
SHIM_OPEN(open64)

/* Whether this read of fd is to fail (-1, with errno set), after any stall it makes; 0 to read. */
static int read_fails(int fd)
{
    const char *path = getenv("KORVELIN_SHIM_PATH");
    const char *mode = getenv("KORVELIN_SHIM_MODE");
    if (!path || !mode || !*path)
        return 0;

    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0)
        return 0;
    target[length] = '\0';
    if (strcmp(target, path) != 0)
        return 0;

    /* Reads of the file may come from several threads at once. */
    pthread_mutex_lock(&counting);
    if (strcmp(counted_path, path) != 0) {
        snprintf(counted_path, sizeof counted_path, "%s", path);
        reads = 0;
    }
    const long n = ++reads;
    pthread_mutex_unlock(&counting);
    long ms = 0, at = 0;
    const int fails = sscanf(mode, "stall-eio:%ld@%ld", &ms, &at) == 2;
    if (fails || sscanf(mode, "stall:%ld@%ld", &ms, &at) == 2) {
        if (n == at) {
            stall(path, "stalling", ms);
            if (fails) {
                errno = EIO;
                return -1;
            }
        }
    } else if (sscanf(mode, "eintr@%ld", &at) == 1) {
        if (n == at) {
            errno = EINTR;
            return -1;
        }
    } else if (sscanf(mode, "eio@%ld", &at) == 1) {
        if (n >= at) {
            errno = EIO;
            return -1;
        }
    }
    return 0;
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static ssize_t (*real_read)(int, void *, size_t);
    if (!real_read)
        real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    return read_fails(fd) ? -1 : real_read(fd, buffer, count);
}

/* The C library's entries for a read at an offset, with or without large-file support. */
#define SHIM_PREAD(name, offset_type)                                                          \
    ssize_t name(int fd, void *buffer, size_t count, offset_type offset)                       \
    {                                                                                          \
        static ssize_t (*real)(int, void *, size_t, offset_type);                              \
        if (!real)                                                                             \
            real = (ssize_t(*)(int, void *, size_t, offset_type))dlsym(RTLD_NEXT, #name);      \
        return read_fails(fd) ? -1 : real(fd, buffer, count, offset);                          \
    }
SHIM_PREAD(pread, off_t)
SHIM_PREAD(pread64, off64_t)
