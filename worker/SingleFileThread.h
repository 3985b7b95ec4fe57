#pragma once

#include "worker/BlockReader.h"
#include "worker/WorkerFailure.h"
#include "worker/WorkerSlot.h"

#include <wx/file.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <mutex>

class Digest;
class PassCheck;
class WriterWatch;
class wxEvtHandler;


// Hashes a file on a thread of its own and reports to the window that started it through queued
// thread events: progress (0-99), completion (100 and the digest text) or failure. A digest is
// only ever of bytes that did not change while they were read. A worker that is asked to stop
// posts nothing more. Detached: the toolkit deletes it when Entry returns, and its destructor
// empties the window's worker slot.
class SingleFileThread : public wxThread
{
public:
    // Runs on the main thread, with the path and the algorithm name that the window shows, so
    // that the thread never reads a control; counts itself among the slot's live workers.
    SingleFileThread(wxEvtHandler* panel, WorkerSlot& slot, int eventId, const wxString& filePath,
                     const wxString& hashType);
    ~SingleFileThread() override;

    SingleFileThread(const SingleFileThread&) = delete;
    SingleFileThread& operator=(const SingleFileThread&) = delete;

    // True once the body is over and the thread is on its way to deletion. Read it only while
    // holding the slot's lock.
    bool HasFinished() const { return m_finished; }
    // Main thread, while holding the slot's lock and before asking a worker that has
    // not finished to stop: tells it that the stop is coming, and ends a read that it is
    // blocked in, where the system can.
    void CancelRead();

protected:
    ExitCode Entry() override;

private:
    // Hashes the file; fills m_digest, or returns false with m_failure set or m_stopped true.
    bool Hash();
    // Reads the file's first `length` bytes into the digest and the check, either of which may
    // be left out, through the buffers, adding to `done` of `total` bytes for the gauge; false
    // when the read fails, comes short, meets a writer or is stopped.
    bool ReadOnce(wxFile& file, ReadBuffers& buffers, WriterWatch& watch, Digest* digest, PassCheck* check,
                  long long length, unsigned long long& done, unsigned long long total);
    // Feeds what has been read to the digest and the check in pieces of READ_CHUNK_SIZE, with
    // the gauge; false when stopped.
    bool HashPiece(const unsigned char* data, std::size_t size, Digest* digest, PassCheck* check,
                   unsigned long long& done, unsigned long long total);
    // Fails for a change of the file: that of a writer that the watch saw, or one it did not.
    bool FailForAChange(WriterWatch& watch);
    // Waits until the clock is past `time`; false when a stop came first.
    bool WaitUntil(long long time);
    bool Fail(WorkerFailure failure);
    // Fails with a system error that the user is told of in the system's words, unless a stop
    // has been asked for.
    bool FailWithSystemError(unsigned long code, const wxString& message);
    void Report(unsigned long code, const wxString& message);
    void Post(int id, int value, const wxString& text);
    void MarkFinished();

    wxEvtHandler* m_panel = nullptr;
    WorkerSlot& m_slot;
    int m_eventId = 0;
    unsigned long long m_nextPercentAt = 0; // the first byte of the next percent of the gauge
    bool m_checkAgain = false; // the watch broke where that need not be a writer: read once more
    unsigned m_piecesUntested = 0; // pieces hashed since the toolkit's stop test
    std::atomic<bool> m_stopAsked{false}; // the close's request, ahead of the toolkit's
    wxString m_filePath;
    wxString m_hashType;
    wxString m_digest;
    WorkerFailure m_failure = WorkerFailure::ReportedByToolkit;
    bool m_stopped = false; // a stop request ended the calculation
    bool m_finished = false; // guarded by the slot's lock
    std::mutex m_readerLock;  // guards m_reader, for CancelRead() from the main thread
    BlockReader* m_reader = nullptr; // the read under way
};
