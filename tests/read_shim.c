/* A disk with faults, for one file: preloaded into the test program (LD_PRELOAD), it changes
 * what read() does for the file named by KORVELIN_SHIM_PATH, as KORVELIN_SHIM_MODE says:
 *   "stall:MS@N"  the N-th read of the file first waits MS milliseconds (a slow share); the
 *                 file PATH.stalling exists from the start of that wait
 *   "stall-eio:MS@N"  the same wait, after which that read fails with EIO (a share that
 *                 gave up)
 *   "eintr@N"     the N-th read fails once with EINTR (a signal arrived), then reads go on
 *   "eio@N"       the N-th and every later read fail with EIO (a bad sector)
 * Reads are counted from the first read after the path was set. Other files read as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char counted_path[PATH_MAX];
static long reads;

ssize_t read(int fd, void *buffer, size_t count)
{
    static ssize_t (*real_read)(int, void *, size_t);
    if (!real_read)
        real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");

    const char *path = getenv("KORVELIN_SHIM_PATH");
    const char *mode = getenv("KORVELIN_SHIM_MODE");
    if (!path || !mode || !*path)
        return real_read(fd, buffer, count);

    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0)
        return real_read(fd, buffer, count);
    target[length] = '\0';
    if (strcmp(target, path) != 0)
        return real_read(fd, buffer, count);

    if (strcmp(counted_path, path) != 0) {
        snprintf(counted_path, sizeof counted_path, "%s", path);
        reads = 0;
    }
    const long n = ++reads;
    long ms = 0, at = 0;
    const int fails = sscanf(mode, "stall-eio:%ld@%ld", &ms, &at) == 2;
    if (fails || sscanf(mode, "stall:%ld@%ld", &ms, &at) == 2) {
        if (n == at) {
            char marker[PATH_MAX + 16];
            snprintf(marker, sizeof marker, "%s.stalling", path);
            FILE *stalling = fopen(marker, "w");
            if (stalling)
                fclose(stalling);
            struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
            nanosleep(&wait, NULL);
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
    return real_read(fd, buffer, count);
}
