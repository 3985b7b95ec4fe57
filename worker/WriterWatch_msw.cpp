// Windows: the probe opens the file once more without sharing writing, which fails with a sharing
// violation while another handle may write to it or a mapping of it may be written; that handle
// is closed again at once, so a writer's open can fail only in that moment. A read oplock's break
// needs no acknowledgement, so the other program goes on at once. Where the file system or the
// system grants no oplock (FAT, older servers, Wine), only the file's own state and the probe at
// the end tell of a writer.

#include "worker/WriterWatch.h"

#include <wx/file.h>

#include <io.h>
#include <windows.h>
#include <winioctl.h>

namespace
{
HANDLE HandleOf(const wxFile& file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
}

// Whether another handle may write to the file, or a mapping of it may be written, now.
bool WriterHoldsIt(const wxFile& file)
{
    const HANDLE probe = ::ReOpenFile(HandleOf(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (probe != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle(probe);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

struct OplockRequest
{
    OVERLAPPED overlapped = {};
    REQUEST_OPLOCK_INPUT_BUFFER input = {};
    REQUEST_OPLOCK_OUTPUT_BUFFER output = {};
};
} // namespace

WriterWatch::Start WriterWatch::Begin(const wxFile& file)
{
    const HANDLE reading = HandleOf(file);
    // The oplock first: a writer that writes after the probe then breaks it.
    const HANDLE oplock = ::ReOpenFile(reading, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_FLAG_OVERLAPPED);
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* request = new OplockRequest;
    bool held = false;
    if (oplock != INVALID_HANDLE_VALUE && event != nullptr)
    {
        request->overlapped.hEvent = event;
        request->input.StructureVersion = REQUEST_OPLOCK_CURRENT_VERSION;
        request->input.StructureLength = sizeof request->input;
        request->input.RequestedOplockLevel = OPLOCK_LEVEL_CACHE_READ;
        request->input.Flags = REQUEST_OPLOCK_INPUT_FLAG_REQUEST;
        request->output.StructureVersion = REQUEST_OPLOCK_CURRENT_VERSION;
        request->output.StructureLength = sizeof request->output;
        // Granted, the request stays pending until the oplock breaks.
        held = !::DeviceIoControl(oplock, FSCTL_REQUEST_OPLOCK, &request->input, sizeof request->input,
                                  &request->output, sizeof request->output, nullptr, &request->overlapped) &&
               ::GetLastError() == ERROR_IO_PENDING;
    }
    if (held)
    {
        m_port.oplock = oplock;
        m_port.event = event;
        m_port.request = request;
    }
    else
    {
        if (oplock != INVALID_HANDLE_VALUE)
            ::CloseHandle(oplock);
        if (event != nullptr)
            ::CloseHandle(event);
        delete request;
    }

    if (WriterHoldsIt(file))
    {
        End();
        return Start::WriterPresent;
    }
    return held ? Start::Watching : Start::Unwatched;
}

bool WriterWatch::WriterCame()
{
    if (m_port.request == nullptr)
        return m_broken;
    if (::WaitForSingleObject(static_cast<HANDLE>(m_port.event), 0) == WAIT_OBJECT_0)
    {
        m_broken = true;
        End();
    }
    return m_broken;
}

bool WriterWatch::SeesEveryWriter() const
{
    // With the probe at the end: a writer through a mapped view that has let the file go again
    // before the read ends is seen by neither, and such a store need not move the file's times.
    return m_port.request != nullptr;
}

bool WriterWatch::TimesShowEveryChange(const FileState& atOpen, long long now) const
{
    return !ChangedAMomentAgo(atOpen, now);
}

void WriterWatch::ForgetKeptBytes(const wxFile&) const
{
    // Windows keeps a share's bytes only while its server lets it (an oplock or a lease of its
    // own), which a writer elsewhere breaks.
}

bool WriterWatch::HeldForWritingNow(const wxFile& file) const
{
    return WriterHoldsIt(file);
}

void WriterWatch::End()
{
    if (m_port.request == nullptr)
        return;
    auto* request = static_cast<OplockRequest*>(m_port.request);
    const auto oplock = static_cast<HANDLE>(m_port.oplock);
    // Closing the handle gives the oplock up; the request must be over before its buffers go.
    ::CancelIoEx(oplock, &request->overlapped);
    DWORD transferred = 0;
    ::GetOverlappedResult(oplock, &request->overlapped, &transferred, TRUE);
    ::CloseHandle(oplock);
    ::CloseHandle(static_cast<HANDLE>(m_port.event));
    delete request;
    m_port = WriterWatchPort{};
}

WriterWatch::~WriterWatch()
{
    End();
}
