#include "worker/SingleFileThread.h"

#include "worker/Digest.h"
#include "worker/PassCheck.h"
#include "worker/SequentialFile.h"
#include "worker/SystemTexts.h"
#include "worker/TestProbe.h"
#include "worker/ToolkitTexts.h"
#include "worker/WorkerEvents.h"
#include "worker/WriterWatch.h"

#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{
// The thread's exit codes.
const wxThread::ExitCode kSucceeded = reinterpret_cast<wxThread::ExitCode>(std::intptr_t{0});
const wxThread::ExitCode kFailed = reinterpret_cast<wxThread::ExitCode>(std::intptr_t{1});

// Lengths up to the largest a file may have, twice over for two reads, times a hundred.
__extension__ typedef unsigned __int128 Wide;

// The percent of the gauge that `done` of `total` bytes is.
int PercentOf(unsigned long long done, unsigned long long total)
{
    return static_cast<int>(static_cast<Wide>(done) * 100 / total);
}

// The first byte of percent `percent` of `total` bytes.
unsigned long long PercentStart(int percent, unsigned long long total)
{
    return static_cast<unsigned long long>((static_cast<Wide>(percent) * total + 99) / 100);
}
} // namespace

SingleFileThread::SingleFileThread(wxEvtHandler* panel, WorkerSlot& slot, int eventId, const wxString& filePath,
                                   const wxString& hashType)
    : wxThread(wxTHREAD_DETACHED),
      m_panel(panel),
      m_slot(slot),
      m_eventId(eventId),
      m_filePath(filePath.Clone()),
      m_hashType(hashType.Clone())
{
    wxCriticalSectionLocker lock(m_slot.lock);
    ++m_slot.live;
}

SingleFileThread::~SingleFileThread()
{
    WorkerProbe(ProbePoint::BeforeDeregistering);
    wxCriticalSectionLocker lock(m_slot.lock);
    // The window may already have stored its next worker: leave that one in the slot.
    if (m_slot.newest == this)
        m_slot.newest = nullptr;
    // The last use of the window: once the count is down, it may be destroyed.
    --m_slot.live;
}

wxThread::ExitCode SingleFileThread::Entry()
{
    // Hash() has closed the file by the time the result is announced, so that the user can
    // move or delete it at once (an open file cannot be deleted on Windows).
    const bool hashed = Hash();
    if (hashed)
        Post(m_eventId, 100, m_digest);
    else if (!m_stopped)
        Post(ID_WORKER_FAILED, static_cast<int>(m_failure), m_filePath);
    MarkFinished();
    return hashed ? kSucceeded : kFailed;
}

bool SingleFileThread::Hash()
{
    // Opening a folder, a pipe or a device would fail, block or give no length. A symbolic link
    // is what it points to; one that points nowhere is left to the open, which tells why.
    if (!wxFileExists(m_filePath) && wxFileName::Exists(m_filePath, wxFILE_EXISTS_ANY & ~wxFILE_EXISTS_NO_FOLLOW))
        return Fail(WorkerFailure::NotARegularFile);

    wxFile file;
    unsigned long error = 0;
    if (!OpenSequential(file, m_filePath, error))
        return FailWithSystemError(error, ToolkitTexts::CannotOpen(m_filePath));
    // Declared after the file, so that the watch ends before the file is closed.
    WriterWatch watch;
    const WriterWatch::Start watching = watch.Begin(file);
    if (watching == WriterWatch::Start::WriterPresent)
        return Fail(WorkerFailure::OpenForWriting);
    // Taken again after the last byte: another program that wrote to the file meanwhile, even
    // without changing its length, leaves a digest of neither its old bytes nor its new ones.
    FileState atOpen;
    if (!TakeFileState(file, atOpen, error))
        return FailWithSystemError(error, ToolkitTexts::CannotRead(file.fd()));
    const wxFileOffset fileLength = atOpen.length;
    if (fileLength == 0)
        return Fail(WorkerFailure::Empty);
    // Where neither a watch nor the file's times would show every change, the file is read a
    // second time, and has a digest only if both reads gave the same bytes: a change between
    // the two reads of a byte shows, and both reads are then of the bytes as they were at the
    // end of the first. A fast check of each read tells, not a second digest. A file written
    // within the last time step is read again once that step is over, when any write shows in
    // its times.
    const long long now = FileTimeNow();
    const bool watched = watching == WriterWatch::Start::Watching && watch.SeesEveryWriter();
    const bool readTwice = !watched && !watch.TimesShowEveryChange(atOpen, now);
    const unsigned long long total = static_cast<unsigned long long>(fileLength) * (readTwice ? 2U : 1U);

    // One set of buffers for every read.
    ReadBuffers buffers;
    unsigned long long done = 0;
    Digest digest(m_hashType);
    PassCheck check;
    m_stopped = TestDestroy();
    if (m_stopped || !ReadOnce(file, buffers, watch, &digest, readTwice ? &check : nullptr, fileLength, done, total))
        return false;
    const std::string first = digest.Finish();
    // On Windows a watch's break may be another program's lock rather than its write: the bytes
    // tell, by a second read.
    m_checkAgain = m_checkAgain || (!kWatchBreakIsAWriter && watch.WriterCame());
    if (readTwice || m_checkAgain)
    {
        // Past the step after the last change as the file kept it at the open, and past the
        // tick by which the clock that file systems take their times from lags the system's.
        if (ChangedAMomentAgo(atOpen, now) && !WaitUntil(LastChange(atOpen) + kFileTimeStep + kFileTimeStep / 50))
            return false;
        watch.ForgetKeptBytes(file);
        if (readTwice)
        {
            PassCheck again;
            if (!ReadOnce(file, buffers, watch, nullptr, &again, fileLength, done, total))
                return false;
            if (again != check)
                return FailForAChange(watch);
        }
        else
        {
            Digest again(m_hashType);
            if (!ReadOnce(file, buffers, watch, &again, nullptr, fileLength, done, total))
                return false;
            if (again.Finish() != first)
                return FailForAChange(watch);
        }
    }
    FileState atEnd;
    if (!TakeFileState(file, atEnd, error))
        return FailWithSystemError(error, ToolkitTexts::CannotRead(file.fd()));
    if (atEnd != atOpen || (kWatchBreakIsAWriter && watch.WriterCame()))
        return FailForAChange(watch);
    if (watch.HeldForWritingNow(file))
        return Fail(WorkerFailure::OpenForWriting);
    // The lease goes with its descriptor: given up while the number is still this file's.
    watch.End();
    file.Close();

    m_digest = wxString::FromAscii(first.c_str());
    return true;
}

bool SingleFileThread::ReadOnce(wxFile& file, ReadBuffers& buffers, WriterWatch& watch, Digest* digest,
                                PassCheck* check, long long length, unsigned long long& done, unsigned long long total)
{
    BlockReader reader(file, length, buffers);
    {
        std::lock_guard<std::mutex> lock(m_readerLock);
        m_reader = &reader;
    }
    reader.Start();
    long long bytesRead = 0;
    bool going = true;
    while (going && bytesRead < length)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        switch (reader.Take(data, size, std::chrono::milliseconds(5)))
        {
        case BlockReader::Next::Waiting:
            m_stopped = TestDestroy();
            going = !m_stopped;
            break;
        case BlockReader::Next::Failed:
            // The toolkit's own words for a failed read; not posted after a stop request.
            Report(reader.ErrorCode(), ToolkitTexts::CannotRead(file.fd()));
            going = Fail(WorkerFailure::ReportedByToolkit);
            break;
        case BlockReader::Next::Short:
            going = FailForAChange(watch);
            break;
        case BlockReader::Next::Piece:
            WorkerProbe(ProbePoint::BeforeHashingAPiece);
            // No need to read on once another program may write; where the watch's break may be
            // a lock, the bytes tell.
            if (!kWatchBreakIsAWriter && watch.WriterCame())
                m_checkAgain = true;
            going = !(kWatchBreakIsAWriter && watch.WriterCame()) ? HashPiece(data, size, digest, check, done, total)
                                                                  : FailForAChange(watch);
            bytesRead += static_cast<long long>(size);
            reader.GiveBack();
            break;
        }
    }
    // Stopped before it is let go, so that a close can still cancel a read that the stop waits for.
    reader.Stop();
    std::lock_guard<std::mutex> lock(m_readerLock);
    m_reader = nullptr;
    return going;
}

bool SingleFileThread::HashPiece(const unsigned char* data, std::size_t size, Digest* digest, PassCheck* check,
                                 unsigned long long& done, unsigned long long total)
{
    for (std::size_t offset = 0; offset < size; offset += READ_CHUNK_SIZE)
    {
        const auto n = std::min(size - offset, READ_CHUNK_SIZE);
        if (digest != nullptr)
            digest->Update(data + offset, n);
        if (check != nullptr)
            check->Update(data + offset, n);
        done += n;
        // At most one event per percent: the gauge sees the same values, the queue far fewer.
        // The next percent's first byte is worked out once per percent, not by a division per
        // piece, which would cost a noticeable part of a fast hash.
        if (done >= m_nextPercentAt && done < total)
        {
            const int percent = PercentOf(done, total);
            Post(m_eventId, percent, wxEmptyString);
            m_nextPercentAt = PercentStart(percent + 1, total);
        }
        // The toolkit's own test takes a lock, which costs as much again: the close's request is
        // seen after every piece, the toolkit's every few (a tenth of a millisecond).
        if (m_stopAsked.load(std::memory_order_relaxed) || ++m_piecesUntested % 16 == 0)
        {
            m_stopped = TestDestroy();
            if (m_stopped)
                return false;
        }
    }
    return true;
}

bool SingleFileThread::FailForAChange(WriterWatch& watch)
{
    // On Linux a writer breaks the watch before its open or truncation goes on, so a change that
    // the read or the file's state shows is known by then to be that writer's: the message does
    // not depend on how far the writer has come. On Windows a break that the second read finds
    // bytes changed after was a write, through a handle open for writing.
    return Fail(watch.WriterCame() ? WorkerFailure::OpenForWriting : WorkerFailure::Changed);
}

bool SingleFileThread::WaitUntil(long long time)
{
    while (FileTimeNow() <= time)
    {
        m_stopped = TestDestroy();
        if (m_stopped)
            return false;
        wxMilliSleep(10);
    }
    return true;
}

void SingleFileThread::CancelRead()
{
    m_stopAsked = true;
    CancelBlockedRead(*this); // the open
    std::lock_guard<std::mutex> lock(m_readerLock);
    if (m_reader != nullptr)
        m_reader->CancelRead();
}

bool SingleFileThread::Fail(WorkerFailure failure)
{
    m_failure = failure;
    return false;
}

bool SingleFileThread::FailWithSystemError(unsigned long code, const wxString& message)
{
    Report(code, message);
    return Fail(WorkerFailure::ReportedByToolkit);
}

void SingleFileThread::Report(unsigned long code, const wxString& message)
{
    // An open or a read that the close cancelled, or one that failed after the close asked this
    // worker to stop: the window is gone, and a message about it would appear on its own and
    // keep the process alive until someone answered it.
    m_stopped = IsCancelledRead(code) || TestDestroy();
    if (!m_stopped)
        LogSystemError(code, message);
}

void SingleFileThread::Post(int id, int value, const wxString& text)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(value);
    event->SetString(text.Clone());
    wxQueueEvent(m_panel, event);
    if (id == m_eventId && value >= 100)
        WorkerProbe(ProbePoint::AfterCompletion);
}

void SingleFileThread::MarkFinished()
{
    // Tell the close handling, under the slot's lock, that this body is over, so that it no
    // longer asks this thread to stop. Where a stop request waits for the thread while its
    // caller holds that lock, blocking here would deadlock; but a stop request that has been
    // made means its caller completes this thread's deletion, so there is nothing to announce.
    while (!m_slot.lock.TryEnter())
    {
        if (TestDestroy())
            return;
        wxMilliSleep(1);
    }
    m_finished = true;
    m_slot.lock.Leave();
}
