#include "worker/SingleFileThread.h"

#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "worker/Digest.h"
#include "worker/TestProbe.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace
{
// The thread's exit codes.
const wxThread::ExitCode kSucceeded = reinterpret_cast<wxThread::ExitCode>(std::intptr_t{0});
const wxThread::ExitCode kFailed = reinterpret_cast<wxThread::ExitCode>(std::intptr_t{1});
} // namespace

SingleFileThread::SingleFileThread(SingleFilePanel* panel, int eventId)
    : wxThread(wxTHREAD_DETACHED),
      m_panel(panel),
      m_eventId(eventId),
      m_filePath(panel->GetFilePath().Clone()),
      m_hashType(panel->GetHashType().Clone())
{
    wxCriticalSectionLocker lock(m_panel->m_workerLock);
    ++m_panel->m_liveWorkers;
}

SingleFileThread::~SingleFileThread()
{
    WorkerProbe(ProbePoint::BeforeDeregistering);
    wxCriticalSectionLocker lock(m_panel->m_workerLock);
    // The panel may already have stored its next worker: leave that one in the slot.
    if (m_panel->m_worker == this)
        m_panel->m_worker = nullptr;
    // The last use of the panel: once the count is down, the panel may be destroyed.
    --m_panel->m_liveWorkers;
}

wxThread::ExitCode SingleFileThread::Entry()
{
    // Hash() has closed the file by the time the result is announced, so that the user can
    // move or delete it at once (an open file cannot be deleted on Windows).
    if (Hash())
    {
        Post(m_eventId, 100, m_digest);
    }
    else
    {
        Post(ID_WORKER_FAILED, static_cast<int>(m_failure), m_filePath);
    }
    MarkFinished();
    return m_digest.empty() ? kFailed : kSucceeded;
}

bool SingleFileThread::Hash()
{
    // Opening a folder, a pipe or a device would fail, block or give no length.
    if (!wxFileExists(m_filePath) && wxFileName::Exists(m_filePath, wxFILE_EXISTS_ANY))
        return Fail(WorkerFailure::NotARegularFile);

    wxFile file;
    if (!file.Open(m_filePath, wxFile::read))
        return Fail(WorkerFailure::ReportedByToolkit);
    const wxFileOffset fileLength = file.Length();
    if (fileLength == wxInvalidOffset)
        return Fail(WorkerFailure::ReportedByToolkit);
    if (fileLength == 0)
        return Fail(WorkerFailure::Empty);

    Digest digest(m_hashType);
    const auto buffer = std::make_unique<unsigned char[]>(READ_CHUNK_SIZE);
    wxFileOffset bytesRead = 0;
    int lastPercent = -1;
    bool stopped = TestDestroy();
    while (!stopped)
    {
        const ssize_t n = ReadPiece(file, buffer.get());
        if (n == wxInvalidOffset)
            return Fail(WorkerFailure::ReportedByToolkit);
        if (n == 0)
            return Fail(WorkerFailure::Changed); // shorter than it was when opened
        digest.Update(buffer.get(), static_cast<std::size_t>(n));
        bytesRead += n;
        // A file that keeps its length is at its end once all of it has been read; this
        // saves the toolkit's end-of-file test, which costs several seeks per piece.
        if (bytesRead >= fileLength)
            break;
        // At most one event per percent: the gauge sees the same values, the queue far fewer.
        const int percent = static_cast<int>(bytesRead * 100 / fileLength);
        if (percent != lastPercent)
        {
            Post(m_eventId, percent, wxEmptyString);
            lastPercent = percent;
        }
        stopped = TestDestroy();
    }
    if (!stopped && (bytesRead != fileLength || file.Length() != fileLength))
        return Fail(WorkerFailure::Changed); // it grew while being read
    file.Close();

    // After a stop request this is the digest of the bytes read so far; nobody shows it.
    m_digest = wxString::FromAscii(digest.Finish().c_str());
    return true;
}

ssize_t SingleFileThread::ReadPiece(wxFile& file, void* buffer)
{
    for (;;)
    {
        const ssize_t n = wxRead(file.fd(), buffer, READ_CHUNK_SIZE);
        if (n >= 0)
            return n;
        const int error = errno;
        // A signal, or a device that is momentarily not ready, is no fault of the file.
        if (error == EINTR)
            continue;
        if (error == EAGAIN)
        {
            if (TestDestroy())
                return wxInvalidOffset; // closing: nobody is told
            wxMilliSleep(1);
            continue;
        }
        // The toolkit's own words for a failed read.
        wxLogSysError(error, _("can't read from file descriptor %d"), file.fd());
        return wxInvalidOffset;
    }
}

bool SingleFileThread::Fail(WorkerFailure failure)
{
    m_failure = failure;
    return false;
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
    // Tell the close handling, under the panel's lock, that this body is over, so that it no
    // longer asks this thread to stop. Where a stop request waits for the thread while its
    // caller holds that lock, blocking here would deadlock; but a stop request that has been
    // made means its caller completes this thread's deletion, so there is nothing to announce.
    while (!m_panel->m_workerLock.TryEnter())
    {
        if (TestDestroy())
            return;
        wxMilliSleep(1);
    }
    m_finished = true;
    m_panel->m_workerLock.Leave();
}
