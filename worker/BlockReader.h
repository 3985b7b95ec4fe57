#pragma once

#include "worker/ReaderSync.h"
#include "worker/SequentialFile.h"

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

class wxFile;

// Size of each piece fed to the hash; the reader gives its bytes in whole pieces.
constexpr std::size_t READ_CHUNK_SIZE = 4096;
// Size of each read from the file. A system call per 4096-byte piece would cost as much as the
// hash itself. A block of 2 MiB, larger than a processor core's own cache, is hashed from the
// shared cache or memory, which measured faster than from the cache of the core that read it.
constexpr std::size_t READ_BLOCK_SIZE = 2 * 1024 * 1024;
// Size of each read() call that fills a block: the hash follows the read within the block, so
// that after the disk's last byte only the last call's bytes are left to hash. On Windows each
// read costs more of the system's time (under Wine the cached reads of a 256 MiB file took a
// tenth longer in calls of 256 KiB): a block is read in one call.
#ifdef __WINDOWS__
constexpr std::size_t READ_CALL_SIZE = READ_BLOCK_SIZE;
#else
constexpr std::size_t READ_CALL_SIZE = 256 * 1024;
#endif
static_assert(READ_CALL_SIZE % READ_CHUNK_SIZE == 0 && READ_BLOCK_SIZE % READ_CALL_SIZE == 0,
              "a block is a whole number of reads, and a read of pieces");
// How many blocks may be read or waiting for the hash at once, the one being hashed included.
constexpr std::size_t READ_AHEAD_BLOCKS = 3;
// How many blocks are read at once: with one read waiting for the disk while the other's bytes
// are copied, a fast disk never idles between two reads.
constexpr std::size_t READ_THREADS = 2;

// The memory that a reader fills: READ_AHEAD_BLOCKS blocks, used for every read of a calculation
// and kept for the next one. The first touch of fresh memory costs the system a page fault per
// 4 KiB: under Wine about 20 ms for the whole, as long as a small file's whole calculation.
class ReadBuffers
{
public:
    // Takes the memory kept by an earlier calculation, or makes it (left as it comes).
    ReadBuffers();
    // Keeps the memory for the next calculation, unless some is kept already.
    ~ReadBuffers();
    ReadBuffers(const ReadBuffers&) = delete;
    ReadBuffers& operator=(const ReadBuffers&) = delete;

    unsigned char* Block(std::size_t index) { return m_bytes.get() + index * READ_BLOCK_SIZE; }

private:
    ReadMemory m_bytes;
};

// Reads the first `length` bytes of an open file, block after block, on threads of its own,
// while its user hashes what has been read: the system's part of a read (from the disk, and the
// copy into memory) goes on beside the hash instead of between its blocks. The bytes come to
// the user in the file's order, in pieces of whole 4096-byte units but at a block's end. One
// user thread; the file stays open until the reader is stopped.
class BlockReader
{
public:
    enum class Next
    {
        Piece,   // the next bytes, to be given back once hashed
        Waiting, // not read yet: ask again
        Short,   // the file ended before the length
        Failed   // the read failed with ErrorCode()
    };

    BlockReader(wxFile& file, long long length, ReadBuffers& buffers);
    // Stops the reader, waiting for reads that are under way.
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Starts reading ahead on threads of its own.
    void Start();
    // Waits at most `wait` for the next bytes in the file's order.
    Next Take(const unsigned char*& data, std::size_t& size, std::chrono::milliseconds wait);
    // Gives back the piece that Take() gave last; a block whose bytes have all been given back
    // is the reader's to fill again.
    void GiveBack();
    unsigned long ErrorCode() const { return m_error; }
    // Any thread: ends the reads that the reader is blocked in, where the system can.
    void CancelRead();
    // Asks the reader to stop and waits until it has: it reads nothing more after this.
    void Stop();

private:
    class Thread;
    // Claims the next block that has room and reads it, first waiting for room where asked to;
    // false once there is nothing more to read.
    bool ReadNext(bool waitForRoom);
    // Moves on to the next block once the current one is read whole and given back, under m_lock.
    void AdvancePastAGivenBlock();
    // Whether no block is left to claim, under m_lock.
    bool NothingToClaim() const;
    // Reads block `block` into its buffer, `size` bytes, until it is full or the file ends,
    // letting the user have its bytes as they come; the number read, or -1 on failure (with
    // `error` set) or a stop.
    long long Fill(std::size_t block, std::size_t size, unsigned long& error);

    wxFile& m_file;
    long long m_length = 0;
    std::size_t m_blocks = 0; // in the length
    ReadBuffers& m_buffers;
    std::unique_ptr<Thread> m_threads[READ_THREADS];
    std::size_t m_started = 0; // threads that run; written under m_lock
    bool m_waited = false;     // their end has been waited for
#ifdef KORVELIN_TEST_PROBES
    // The test build holds a reader before it claims a block: claims are made one at a time
    // there, so that a hold keeps every reader from beginning another block.
    ReaderMutex m_claiming;
#endif

    // Guarded by m_lock: block b is read into buffer b % READ_AHEAD_BLOCKS.
    ReaderMutex m_lock;
    ReaderCondition m_changed;
    std::size_t m_arrived[READ_AHEAD_BLOCKS] = {}; // bytes of each buffer's block that the user may have
    bool m_complete[READ_AHEAD_BLOCKS] = {};       // its block is read whole
    std::size_t m_claimed = 0; // blocks claimed by a reader so far
    std::size_t m_current = 0; // the block that the user is given pieces of; those before it are given back
    std::size_t m_given = 0;   // bytes of it given to the user
    std::size_t m_piece = 0;   // of which the piece given last
    std::size_t m_endsAt = static_cast<std::size_t>(-1); // the first block that failed or came short
    bool m_failed = false;     // that block failed rather than came short
    unsigned long m_error = 0; // its error code
    std::size_t m_reading = 0; // threads that are reading now
    std::atomic<bool> m_stop{false};
};
