#include "worker/SingleFileThread.h"

#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "worker/Digest.h"

#include <wx/file.h>
#include <wx/filename.h>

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
}

SingleFileThread::~SingleFileThread()
{
    wxCriticalSectionLocker lock(m_panel->m_workerLock);
    // The panel may already have stored its next worker: leave that one in the slot.
    if (m_panel->m_worker == this)
        m_panel->m_worker = nullptr;
}

wxThread::ExitCode SingleFileThread::Entry()
{
    const ExitCode code = Hash();
    MarkFinished();
    return code;
}

wxThread::ExitCode SingleFileThread::Hash()
{
    // Opening a folder, a pipe or a device would fail, block or give no length.
    if (!wxFileExists(m_filePath) && wxFileName::Exists(m_filePath, wxFILE_EXISTS_ANY))
        return Fail(wxString::Format("\"%s\" is not a regular file, so it has no digest.", m_filePath));

    wxFile file;
    if (!file.Open(m_filePath, wxFile::read))
        return Fail(wxEmptyString); // the toolkit has logged why
    const wxFileOffset fileLength = file.Length();
    if (fileLength == wxInvalidOffset)
        return Fail(wxEmptyString);
    if (fileLength == 0)
        return Fail(wxString::Format("\"%s\" is empty, so there is nothing to calculate.", m_filePath));

    Digest digest(m_hashType);
    const auto buffer = std::make_unique<unsigned char[]>(READ_CHUNK_SIZE);
    wxFileOffset bytesRead = 0;
    int lastPercent = -1;
    bool stopped = TestDestroy();
    while (!stopped)
    {
        const ssize_t n = file.Read(buffer.get(), READ_CHUNK_SIZE);
        if (n == wxInvalidOffset)
            return Fail(wxEmptyString); // the toolkit has logged the read error
        if (n == 0)
            return Fail(ChangedWhileRead()); // the file became shorter than it was when opened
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
        return Fail(ChangedWhileRead()); // it grew while being read

    // After a stop request this is the digest of the bytes read so far; nobody shows it.
    Post(m_eventId, 100, wxString::FromAscii(digest.Finish().c_str()));
    return kSucceeded;
}

wxString SingleFileThread::ChangedWhileRead() const
{
    return wxString::Format("\"%s\" changed while it was being read. Calculate again once it has been written.",
                            m_filePath);
}

wxThread::ExitCode SingleFileThread::Fail(const wxString& reason)
{
    Post(ID_WORKER_FAILED, 0, reason);
    return kFailed;
}

void SingleFileThread::Post(int id, int value, const wxString& text)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(value);
    event->SetString(text.Clone());
    wxQueueEvent(m_panel, event);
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
