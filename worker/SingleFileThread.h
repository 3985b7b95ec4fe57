#pragma once

#include "worker/WorkerFailure.h"

#include <wx/file.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstddef>

class SingleFilePanel;

// Size of each piece fed to the hash.
constexpr std::size_t READ_CHUNK_SIZE = 4096;
// Size of each read from the file, a whole number of pieces: a system call per 4096 bytes would
// cost as much as the hash itself.
constexpr std::size_t READ_BLOCK_SIZE = 64 * READ_CHUNK_SIZE;

// Hashes the file chosen in a panel on a thread of its own and reports to that panel through
// queued thread events: progress (0-99), completion (100 and the digest text) or failure. A
// digest is only ever of bytes that did not change while they were read. A worker that is asked
// to stop posts nothing more. Detached: the toolkit deletes it when Entry returns, and its
// destructor empties the panel's worker slot.
class SingleFileThread : public wxThread
{
public:
    // Runs on the main thread: takes the panel's path and algorithm name as its own copies, so
    // that the thread never reads a control, and counts itself among the panel's live workers.
    SingleFileThread(SingleFilePanel* panel, int eventId);
    ~SingleFileThread() override;

    SingleFileThread(const SingleFileThread&) = delete;
    SingleFileThread& operator=(const SingleFileThread&) = delete;

    // True once the body is over and the thread is on its way to deletion. Read it only while
    // holding the panel's worker lock.
    bool HasFinished() const { return m_finished; }
    // Main thread, while holding the panel's worker lock and before asking a worker that has
    // not finished to stop: ends a read that it is blocked in, where the system can.
    void CancelRead();

protected:
    ExitCode Entry() override;

private:
    // Hashes the file; fills m_digest, or returns false with m_failure set or m_stopped true.
    bool Hash();
    bool Fail(WorkerFailure failure);
    // Fails with a system error that the user is told of in the system's words, unless a stop
    // has been asked for.
    bool FailWithSystemError(unsigned long code, const wxString& message);
    void Report(unsigned long code, const wxString& message);
    // Fills the buffer with the next `size` bytes of the file, or with fewer where the file ends
    // first; retried when the system only interrupted a read. wxInvalidOffset on error or stop.
    ssize_t ReadBlock(wxFile& file, unsigned char* buffer, std::size_t size);
    void Post(int id, int value, const wxString& text);
    void MarkFinished();

    SingleFilePanel* m_panel = nullptr;
    int m_eventId = 0;
    wxString m_filePath;
    wxString m_hashType;
    wxString m_digest;
    WorkerFailure m_failure = WorkerFailure::ReportedByToolkit;
    bool m_stopped = false; // a stop request ended the calculation
    bool m_finished = false; // guarded by the panel's m_workerLock
};
