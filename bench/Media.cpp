/*
 * Makes the files that the benchmark reads and the list of media that serve them. MakeMedia turns
 * option names into Medium entries without mounting anything; a model disk comes to life in
 * Medium::Mount, which starts a server process through ModelDisk and points the medium's path at
 * the mounted file. The ModelDisk object owns that process and its mount point, so resetting it
 * takes the disk down. LoadFile throws on failure, while a disk that does not mount is told by a
 * flag and a reason.
 */
#include "bench/Media.h"

#include "bench/System.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

void MakeRandomFile(const std::string& path, long long size)
{
    std::ofstream out(path, std::ios::binary);
    // 131072 words of 8 bytes: a block of 1 MiB.
    std::vector<unsigned long long> block(1 << 17);
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    for (long long written = 0; written < size; written += static_cast<long long>(block.size() * 8))
    {
        for (auto& word : block)
        {
            // The state runs on from block to block, so a longer file begins with the bytes of a
            // shorter one. It must not become zero, which xorshift would repeat for ever.
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        // The last block is cut to what is left: for 1.5 MiB the second pass writes 512 KiB.
        const long long left = size - written;
        const long long bytes = left < static_cast<long long>(block.size() * 8) ? left : static_cast<long long>(block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(bytes));
    }
}

void MakeSparseFile(const std::string& path, long long size)
{
    // Both resize_file and the in-and-out open below need a file that exists. Truncating first
    // drops old contents, so that the resize leaves nothing but a hole.
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size)); // a hole: nothing written
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // Needs a size of at least 8; the in-and-out mode keeps the length just set.
    out.seekp(size - 8);
    out.write("Korvelin", 8);
}

std::vector<unsigned char> LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so its position is the size, or -1 where the open failed.
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw std::runtime_error("cannot tell the size of " + path);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // In pieces: the Windows C runtime fails a read of 2 GiB or more in one call.
    constexpr std::size_t piece = 64 << 20;
    std::size_t loaded = 0;
    while (loaded < bytes.size() && in)
    {
        const std::size_t asked = std::min(piece, bytes.size() - loaded);
        in.read(reinterpret_cast<char*>(bytes.data() + loaded), static_cast<std::streamsize>(asked));
        // A short read puts the stream in a failed state and ends the loop; gcount still tells
        // what arrived, for the check below.
        loaded += static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
    }
    if (loaded != bytes.size())
        throw std::runtime_error("cannot read the whole of " + path);
    return bytes;
}

#if defined(KORVELIN_MODEL_DISK)
ModelDisk::ModelDisk(const std::string& folder, long long size, double bytesPerSecond)
    : m_mountPoint(folder + "/korvelin-model-disk-" + std::to_string(static_cast<long long>(bytesPerSecond / 1e6)))
{
    std::filesystem::create_directories(m_mountPoint);
    const std::string sizeText = std::to_string(size);
    const std::string rateText = std::to_string(static_cast<long long>(bytesPerSecond));
    m_server = fork();
    if (m_server == 0)
    {
        execl(KORVELIN_MODEL_DISK, KORVELIN_MODEL_DISK, m_mountPoint.c_str(), sizeText.c_str(), rateText.c_str(),
              static_cast<char*>(nullptr));
        // Reached only where execl failed. _exit leaves out the exit handlers and the buffered
        // output that the child copied from its parent.
        _exit(127);
    }
    // The server fills its memory with the file's bytes before it mounts.
    for (int i = 0; i < 1200 && !m_ready; ++i)
    {
        std::error_code error;
        // With an error code, a file that is not there yet does not throw: file_size returns the
        // largest value, which differs from the size awaited.
        m_ready = std::filesystem::file_size(File(), error) == static_cast<std::uintmax_t>(size);
        if (!m_ready && waitpid(m_server, nullptr, WNOHANG) == m_server)
        {
            // waitpid has already reaped the server, so the destructor must neither signal nor
            // await this id.
            m_server = -1;
            m_why = "its server ended (is /dev/fuse there, and fuse3 installed?)";
            return;
        }
        // 1200 rounds of 50 ms make the minute that the message below speaks of.
        if (!m_ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!m_ready)
        m_why = "it was not mounted within a minute";
}

ModelDisk::~ModelDisk()
{
    if (m_server > 0)
    {
        // Unmounting lets the server end by itself; the signal is for when that fails. The wait
        // then reaps it before the folder is removed.
        const std::string unmount = "fusermount3 -u '" + m_mountPoint + "' 2>/dev/null";
        if (std::system(unmount.c_str()) != 0)
            kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
    std::error_code error;
    std::filesystem::remove(m_mountPoint, error);
}
#else
ModelDisk::ModelDisk(const std::string&, long long, double) : m_why("the model disk was not built (libfuse3-dev)") {}
ModelDisk::~ModelDisk() = default;
#endif

bool Medium::Mount(const std::string& folder)
{
    if (modelRate <= 0)
        return true;
    disk = std::make_unique<ModelDisk>(folder, size, modelRate);
    path = disk->File();
    if (!disk->Ready())
        std::printf("%s: skipped, %s\n", name.c_str(), disk->Why().c_str());
    return disk->Ready();
}

std::vector<Medium> MakeMedia(const std::vector<std::string>& names, const std::string& diskFile, long long diskSize)
{
    std::vector<Medium> media;
    for (const std::string& name : names)
    {
        Medium medium;
        medium.size = diskSize;
        medium.path = diskFile;
        if (name == "cached" || name == "disk")
        {
            medium.name = name == "cached" ? "disk, cached" : "disk, cold";
            medium.cold = name == "disk";
        }
        else
        {
            const double megabytes = std::atof(name.c_str());
            // atof gives 0 for text that starts with no number, so an unknown name is passed over
            // silently.
            if (megabytes <= 0)
                continue;
            medium.name = "model " + name + " MB/s";
            // With a disk file of 4 GiB, "100" gets 1 GiB and "200" the full 4 GiB.
            medium.size = megabytes <= 100 ? diskSize / 4 : diskSize;
            medium.cold = true;
            medium.modelRate = megabytes * 1e6;
        }
        // Model disks count as cold too, so where cold reads are impossible only "cached" is left.
        if (medium.cold && !CanReadCold())
            continue;
        media.push_back(std::move(medium));
    }
    return media;
}
