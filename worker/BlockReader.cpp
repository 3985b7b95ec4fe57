#include "worker/BlockReader.h"

#include "worker/SequentialFile.h"
#include "worker/TestProbe.h"

#include <wx/file.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace
{
// The memory of the last calculation's buffers. Never destroyed: a worker that is still stopping
// when the process exits may give its memory back after static objects are gone.
struct KeptBuffers
{
    std::mutex lock;
    ReadMemory bytes;
};

KeptBuffers& Kept()
{
    static auto* kept = new KeptBuffers;
    return *kept;
}
} // namespace

ReadBuffers::ReadBuffers()
{
    {
        std::lock_guard<std::mutex> lock(Kept().lock);
        m_bytes = std::move(Kept().bytes);
    }
    if (!m_bytes)
        m_bytes = TakeReadMemory(READ_AHEAD_BLOCKS * READ_BLOCK_SIZE);
}

ReadBuffers::~ReadBuffers()
{
    std::lock_guard<std::mutex> lock(Kept().lock);
    if (!Kept().bytes)
        Kept().bytes = std::move(m_bytes);
}

class BlockReader::Thread : public wxThread
{
public:
    explicit Thread(BlockReader& reader) : wxThread(wxTHREAD_JOINABLE), m_reader(reader) {}

protected:
    ExitCode Entry() override
    {
        while (m_reader.ReadNext(true))
            continue;
        return nullptr;
    }

private:
    BlockReader& m_reader;
};

BlockReader::BlockReader(wxFile& file, long long length, ReadBuffers& buffers)
    : m_file(file),
      m_length(length),
      // Rounded up without adding to the length, which may be the largest a file can have.
      m_blocks(static_cast<std::size_t>(length / static_cast<long long>(READ_BLOCK_SIZE) +
                                        (length % static_cast<long long>(READ_BLOCK_SIZE) != 0 ? 1 : 0))),
      m_buffers(buffers)
{
}

BlockReader::~BlockReader()
{
    Stop();
}

void BlockReader::Start()
{
    // A file of one block has nothing to read ahead: it is read when it is asked for, as a plain
    // loop would, without the cost of making threads (a good part of a small file's wait under
    // Wine). So is a file that the system has no threads for.
    if (m_blocks <= 1)
        return;
    for (auto& thread : m_threads)
    {
        auto made = std::make_unique<Thread>(*this);
        if (made->Create() != wxTHREAD_NO_ERROR)
            break;
        {
            std::lock_guard<ReaderMutex> lock(m_lock);
            thread = std::move(made);
            ++m_reading;
        }
        const bool running = thread->Run() == wxTHREAD_NO_ERROR;
        std::lock_guard<ReaderMutex> lock(m_lock);
        if (!running)
        {
            --m_reading;
            break;
        }
        ++m_started;
    }
}

bool BlockReader::NothingToClaim() const
{
    return m_stop || m_claimed >= m_blocks || m_claimed >= m_endsAt;
}

bool BlockReader::ReadNext(bool waitForRoom)
{
    std::size_t block = 0;
    {
#ifdef KORVELIN_TEST_PROBES
        std::lock_guard<ReaderMutex> claiming(m_claiming);
#endif
        std::unique_lock<ReaderMutex> lock(m_lock);
        if (waitForRoom)
            m_changed.wait(lock, [this] { return NothingToClaim() || m_claimed - m_current < READ_AHEAD_BLOCKS; });
        if (NothingToClaim() || m_claimed - m_current >= READ_AHEAD_BLOCKS)
        {
            // The thread ends: a cancel must no longer reach for it.
            if (waitForRoom)
                --m_reading;
            return false;
        }
#ifdef KORVELIN_TEST_PROBES
        // Only the hash makes more room meanwhile, and no other reader claims.
        lock.unlock();
        WorkerProbe(ProbePoint::BeforeReadingABlock);
        lock.lock();
#endif
        block = m_claimed++;
        m_arrived[block % READ_AHEAD_BLOCKS] = 0;
        m_complete[block % READ_AHEAD_BLOCKS] = false;
    }
    const long long offset = static_cast<long long>(block) * static_cast<long long>(READ_BLOCK_SIZE);
    const std::size_t size = static_cast<std::size_t>(std::min(m_length - offset, static_cast<long long>(READ_BLOCK_SIZE)));
    unsigned long error = 0;
    const long long got = Fill(block, size, error);

    std::lock_guard<ReaderMutex> lock(m_lock);
    // Never more than the length taken at the start: reading exactly that much needs no extra
    // read to see the end, and a file that grew is found by its state afterwards. A file shorter
    // than it was when opened comes short.
    if (got != static_cast<long long>(size))
    {
        if (block < m_endsAt)
        {
            m_endsAt = block;
            m_failed = got < 0;
            m_error = error;
        }
    }
    else
    {
        m_arrived[block % READ_AHEAD_BLOCKS] = size;
        m_complete[block % READ_AHEAD_BLOCKS] = true;
    }
    m_changed.notify_all();
    return true;
}

BlockReader::Next BlockReader::Take(const unsigned char*& data, std::size_t& size, std::chrono::milliseconds wait)
{
    std::unique_lock<ReaderMutex> lock(m_lock);
    if (m_started == 0 && m_claimed == m_current && m_current != m_endsAt)
    {
        lock.unlock();
        ReadNext(false);
        lock.lock();
    }
    for (bool waited = false;; waited = true)
    {
        // The last piece of a block can be given back before its reader has marked it whole.
        AdvancePastAGivenBlock();
        const std::size_t index = m_current % READ_AHEAD_BLOCKS;
        const bool claimed = m_current < m_claimed;
        if (claimed && m_arrived[index] > m_given)
        {
            data = m_buffers.Block(index) + m_given;
            size = m_arrived[index] - m_given;
            m_piece = size;
            return Next::Piece;
        }
        if (m_current == m_endsAt)
            return m_failed ? Next::Failed : Next::Short;
        if (waited)
            return Next::Waiting;
        m_changed.wait_for(lock, wait, [this, index] {
            return (m_current < m_claimed && (m_arrived[index] > m_given || m_complete[index])) ||
                   m_current == m_endsAt;
        });
    }
}

void BlockReader::GiveBack()
{
    std::lock_guard<ReaderMutex> lock(m_lock);
    m_given += std::exchange(m_piece, 0);
    AdvancePastAGivenBlock();
}

void BlockReader::AdvancePastAGivenBlock()
{
    const std::size_t index = m_current % READ_AHEAD_BLOCKS;
    if (m_current < m_claimed && m_complete[index] && m_given == m_arrived[index])
    {
        m_given = 0;
        ++m_current;
        m_changed.notify_all();
    }
}

void BlockReader::CancelRead()
{
    // Only while its threads run: the system could reuse the handle of one that ended.
    std::lock_guard<ReaderMutex> lock(m_lock);
    if (m_reading > 0)
        for (std::size_t i = 0; i < m_started; ++i)
            CancelBlockedRead(*m_threads[i]);
}

void BlockReader::Stop()
{
    {
        std::lock_guard<ReaderMutex> lock(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    // Once only: on Windows the toolkit lets a thread's handle go in the wait.
    if (!std::exchange(m_waited, true))
        for (std::size_t i = 0; i < m_started; ++i)
            m_threads[i]->Wait();
}

long long BlockReader::Fill(std::size_t block, std::size_t size, unsigned long& error)
{
    const std::size_t index = block % READ_AHEAD_BLOCKS;
    unsigned char* const buffer = m_buffers.Block(index);
    const long long offset = static_cast<long long>(block) * static_cast<long long>(READ_BLOCK_SIZE);
    std::size_t filled = 0;
    while (filled < size)
    {
        const long long n = ReadAt(m_file, buffer + filled, std::min(size - filled, READ_CALL_SIZE),
                                   offset + static_cast<long long>(filled), error);
        if (n == 0)
            break; // the end of the file
        if (n > 0)
        {
            filled += static_cast<std::size_t>(n);
            // Whole pieces only, so that the hash is fed the same pieces whatever the reads give.
            std::lock_guard<ReaderMutex> lock(m_lock);
            m_arrived[index] = filled / READ_CHUNK_SIZE * READ_CHUNK_SIZE;
            m_changed.notify_all();
            continue;
        }
        // A signal, or a device that is momentarily not ready, is no fault of the file.
        if (IsInterruptedRead(error))
            continue;
        if (IsNotReadyRead(error))
        {
            if (m_stop)
                return -1; // its user has gone: nobody is told
            wxMilliSleep(1);
            continue;
        }
        return -1;
    }
    return static_cast<long long>(filled);
}
