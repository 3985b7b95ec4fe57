/* Another Linux program that writes to a file while Korvelin reads it:
 *   file_writer hold PATH     opens PATH for writing, as an editor or a download may keep it,
 *                             creates PATH.ready, and keeps it open without writing until
 *                             PATH.go exists (at most a minute)
 *   file_writer map PATH      maps PATH for writing, as a torrent client writes a download,
 *                             stores into its first page and closes the descriptor (the mapping
 *                             keeps the file open), creates PATH.ready, and once PATH.go exists
 *                             stores into that same page again, which is already dirty and so
 *                             changes none of the file's times
 *   file_writer store PATH    maps PATH for writing and stores into every page, then exits
 * Exits with 0, or with the errno of the step that failed. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int exists(const char* path, const char* suffix)
{
    char name[4096];
    snprintf(name, sizeof name, "%s%s", path, suffix);
    return access(name, F_OK) == 0;
}

static int mark(const char* path, const char* suffix)
{
    char name[4096];
    snprintf(name, sizeof name, "%s%s", path, suffix);
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd == -1)
        return errno;
    close(fd);
    return 0;
}

static void wait_for_go(const char* path)
{
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000 && !exists(path, ".go"); ++i)
        nanosleep(&step, NULL);
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return EINVAL;
    const char* command = argv[1];
    const char* path = argv[2];
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd == -1)
        return errno;
    if (strcmp(command, "hold") == 0)
    {
        const int marked = mark(path, ".ready");
        if (marked != 0)
            return marked;
        wait_for_go(path);
        close(fd);
        return 0;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size == 0)
        return errno != 0 ? errno : EINVAL;
    const size_t length = (size_t)info.st_size;
    unsigned char* bytes = mmap(NULL, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED)
        return errno;
    close(fd);
    if (strcmp(command, "map") == 0)
    {
        bytes[0] ^= 0xFF;
        const int marked = mark(path, ".ready");
        if (marked != 0)
            return marked;
        wait_for_go(path);
        bytes[1] ^= 0xFF;
        return 0;
    }
    if (strcmp(command, "store") == 0)
    {
        for (size_t at = 0; at < length; at += 4096)
            bytes[at] ^= 0xFF;
        return 0;
    }
    return EINVAL;
}
