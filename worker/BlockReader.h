#pragma once

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

class wxFile;

// Size of each read from the file. A system call per 4096-byte piece would cost as much as the
// hash itself. A block of 2 MiB, larger than a processor core's own cache, is hashed from the
// shared cache or memory, which measured faster than from the cache of the core that read it.
constexpr std::size_t READ_BLOCK_SIZE = 2 * 1024 * 1024;
// How many blocks the reader may be ahead of the one being hashed: enough for the disk never to
// idle while the hash works through a block, and little memory.
constexpr std::size_t READ_AHEAD_BLOCKS = 3;

// The memory that a reader fills: READ_AHEAD_BLOCKS blocks, made once and used for every read of
// a calculation.
class ReadBuffers
{
public:
    ReadBuffers() : m_bytes(std::make_unique<unsigned char[]>(READ_AHEAD_BLOCKS * READ_BLOCK_SIZE)) {}
    unsigned char* Block(std::size_t index) { return m_bytes.get() + index * READ_BLOCK_SIZE; }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
};

// Reads `length` bytes of an open file from where it stands, block after block, on a thread of
// its own, while its user hashes the blocks already read: the system's part of a read (from
// the disk, and the copy into memory) goes on beside the hash instead of between its blocks.
// One user thread; the file stays open and in place until the reader is stopped.
class BlockReader
{
public:
    enum class Next
    {
        Block,   // the next block, to be given back once hashed
        Waiting, // not read yet: ask again
        Short,   // the file ended before the length
        Failed   // the read failed with ErrorCode()
    };

    BlockReader(wxFile& file, long long length, ReadBuffers& buffers);
    // Stops the reader, waiting for a read that is under way.
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Starts reading ahead on a thread of its own.
    void Start();
    // Waits at most `wait` for the next block in the file's order.
    Next Take(const unsigned char*& data, std::size_t& size, std::chrono::milliseconds wait);
    // Frees the block that Take() gave last, for the reader to fill again.
    void GiveBack();
    unsigned long ErrorCode() const { return m_error; }
    // Any thread: ends a read that the reader is blocked in, where the system can.
    void CancelRead();
    // Asks the reader to stop and waits until it has: it reads nothing more after this.
    void Stop();

private:
    class Thread;
    // Reads the next block into the ring, first waiting for room where asked to; false once
    // there is nothing more to read.
    bool ReadNext(bool waitForRoom);
    bool EndOfThread(std::unique_lock<std::mutex>& lock);
    // Reads into the buffer until it is full or the file ends; -1 on failure (with m_error set)
    // or a stop.
    long long Fill(unsigned char* buffer, std::size_t size);

    wxFile& m_file;
    long long m_length = 0;
    ReadBuffers& m_buffers;
    std::unique_ptr<Thread> m_thread;

    // Guarded by m_lock: a ring of blocks, filled by the reader at m_filled, hashed at m_taken.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_sizes[READ_AHEAD_BLOCKS] = {};
    std::size_t m_filled = 0; // blocks read so far
    std::size_t m_taken = 0;  // blocks given to the user so far
    std::size_t m_freed = 0;  // blocks given back so far
    long long m_offset = 0;   // bytes read so far
    bool m_ended = false;     // the last block is read, or the read failed or came short
    bool m_short = false;     // the file ended before the length
    bool m_failed = false;
    bool m_running = false;   // the reader's thread is reading
    bool m_ahead = false;     // the reader has a thread of its own
    bool m_waited = false;    // its end has been waited for
    std::atomic<bool> m_stop{false};
    unsigned long m_error = 0; // written by the reader before m_failed, read after it
};
