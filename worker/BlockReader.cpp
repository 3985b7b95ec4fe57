#include "worker/BlockReader.h"

#include "worker/SequentialFile.h"
#include "worker/TestProbe.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    : m_file(file), m_length(length), m_buffers(buffers)
{
}

BlockReader::~BlockReader()
{
    Stop();
}

void BlockReader::Start()
{
    auto thread = std::make_unique<Thread>(*this);
    // Without a thread of its own (the system is out of them) the reader reads each block when
    // it is asked for it, as a plain loop would.
    if (thread->Create() != wxTHREAD_NO_ERROR)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_thread = std::move(thread);
        m_running = true;
    }
    const bool running = m_thread->Run() == wxTHREAD_NO_ERROR;
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = m_running && running;
    m_ahead = running;
}

bool BlockReader::ReadNext(bool waitForRoom)
{
    std::size_t index = 0;
    std::size_t size = 0;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (waitForRoom)
            m_changed.wait(lock, [this] { return m_stop || m_filled - m_freed < READ_AHEAD_BLOCKS; });
        if (m_stop || m_ended || m_filled - m_freed >= READ_AHEAD_BLOCKS)
            return EndOfThread(lock);
        const long long left = m_length - m_offset;
        index = m_filled % READ_AHEAD_BLOCKS;
        size = left < static_cast<long long>(READ_BLOCK_SIZE) ? static_cast<std::size_t>(left) : READ_BLOCK_SIZE;
    }
    WorkerProbe(ProbePoint::BeforeReadingABlock);
    const long long got = Fill(m_buffers.Block(index), size);

    std::unique_lock<std::mutex> lock(m_lock);
    if (got < 0)
        m_failed = true;
    else if (got < static_cast<long long>(size))
        m_short = true; // shorter than it was when opened
    else
    {
        m_sizes[index] = size;
        ++m_filled;
        m_offset += got;
    }
    // Never more than the length taken at the start: reading exactly that much needs no extra
    // read to see the end, and a file that grew is found by its state afterwards.
    m_ended = m_failed || m_short || m_offset >= m_length;
    m_changed.notify_all();
    return m_ended ? EndOfThread(lock) : true;
}

bool BlockReader::EndOfThread(std::unique_lock<std::mutex>&)
{
    m_running = false;
    return false;
}

BlockReader::Next BlockReader::Take(const unsigned char*& data, std::size_t& size, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_ahead && m_taken == m_filled && !m_ended)
    {
        lock.unlock();
        ReadNext(false);
        lock.lock();
    }
    m_changed.wait_for(lock, wait, [this] { return m_taken < m_filled || m_ended; });
    if (m_taken < m_filled)
    {
        const std::size_t index = m_taken % READ_AHEAD_BLOCKS;
        data = m_buffers.Block(index);
        size = m_sizes[index];
        ++m_taken;
        return Next::Block;
    }
    if (m_failed)
        return Next::Failed;
    return m_ended ? Next::Short : Next::Waiting;
}

void BlockReader::GiveBack()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_freed;
    m_changed.notify_all();
}

void BlockReader::CancelRead()
{
    // Only while the reader's thread runs: the system could reuse the handle of one that ended.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running)
        CancelBlockedRead(*m_thread);
}

void BlockReader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    // Once only: on Windows the toolkit lets the thread's handle go in the wait.
    if (m_ahead && !std::exchange(m_waited, true))
        m_thread->Wait();
}

long long BlockReader::Fill(unsigned char* buffer, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size)
    {
        const ssize_t n = wxRead(m_file.fd(), buffer + filled, static_cast<unsigned>(size - filled));
        if (n == 0)
            break; // the end of the file
        if (n > 0)
        {
            filled += static_cast<std::size_t>(n);
            continue;
        }
        // Taken at once: on Windows the system's own code is the last error, not errno.
        const unsigned long code = wxSysErrorCode();
        const int error = errno;
        // A signal, or a device that is momentarily not ready, is no fault of the file.
        if (error == EINTR)
            continue;
        if (error == EAGAIN)
        {
            if (m_stop)
                return -1; // its user has gone: nobody is told
            wxMilliSleep(1);
            continue;
        }
        m_error = code;
        return -1;
    }
    return static_cast<long long>(filled);
}
