#pragma once

// The media that the benchmark reads from: its own files on the machine's disk, cached or
// cold, and model disks that serve a file at a fixed rate (model_disk.c, on FUSE).

#include <memory>
#include <string>
#include <vector>

// A file of the given size whose bytes are those that every medium serves: xorshift64 from
// one seed, so that a file of one size has the same digest on every medium.
void MakeRandomFile(const std::string& path, long long size);
// A file that is one hole but for its last 8 bytes: 4 GiB read at the speed of memory.
void MakeSparseFile(const std::string& path, long long size);
// The whole file in memory.
std::vector<unsigned char> LoadFile(const std::string& path);

// A model disk of FUSE, mounted in a folder of its own for as long as the object lives.
class ModelDisk
{
public:
    ModelDisk(const std::string& folder, long long size, double bytesPerSecond);
    ~ModelDisk();
    ModelDisk(const ModelDisk&) = delete;
    ModelDisk& operator=(const ModelDisk&) = delete;

    // Whether the disk is mounted and its file there; why not, where it is not.
    bool Ready() const { return m_ready; }
    const std::string& Why() const { return m_why; }
    std::string File() const { return m_mountPoint + "/file"; }

private:
    std::string m_mountPoint;
    int m_server = -1; // the process id of the file system's server
    bool m_ready = false;
    std::string m_why;
};

struct Medium
{
    std::string name;
    std::string path; // the file to read
    long long size = 0;
    bool cold = false; // the file's pages are dropped before every run
    double modelRate = 0; // bytes per second of a model disk, which Mount() makes
    std::unique_ptr<ModelDisk> disk;

    // Mounts the model disk, if it is one; false, with the reason printed, where it cannot.
    bool Mount(const std::string& folder);
    void Unmount() { disk.reset(); }
};

// The media that the options name, in the order that they are measured in: "cached" and "disk"
// (cold) read `diskFile`; a number is a model disk of that many MB/s, whose file has the size
// of `diskFile`, or a quarter of it at 100 MB/s and below, so that a run stays short.
std::vector<Medium> MakeMedia(const std::vector<std::string>& names, const std::string& diskFile, long long diskSize);
