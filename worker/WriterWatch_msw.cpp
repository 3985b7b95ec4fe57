// Windows: a writer that has the file open now is found by opening it once more without sharing
// writing, which fails with a sharing violation while one has it (that handle is closed again at
// once, so a writer's open can fail only in that moment). A writer that comes later breaks a read
// oplock, held on a handle of its own; a read oplock's break needs no acknowledgement, so the
// writer goes on at once. Where the file system or the system grants no oplock (FAT, older
// servers, Wine), only the file's own state tells of a later writer.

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
    // The oplock first: a writer that opens the file after the probe then breaks it.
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
        m_oplock = oplock;
        m_event = event;
        m_request = request;
    }
    else
    {
        if (oplock != INVALID_HANDLE_VALUE)
            ::CloseHandle(oplock);
        if (event != nullptr)
            ::CloseHandle(event);
        delete request;
    }

    const HANDLE probe = ::ReOpenFile(reading, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (probe == INVALID_HANDLE_VALUE)
    {
        if (::GetLastError() == ERROR_SHARING_VIOLATION)
        {
            End();
            return Start::WriterPresent;
        }
    }
    else
    {
        ::CloseHandle(probe);
    }
    return held ? Start::Watching : Start::Unwatched;
}

bool WriterWatch::WriterCame()
{
    if (m_request == nullptr)
        return m_broken;
    if (::WaitForSingleObject(static_cast<HANDLE>(m_event), 0) == WAIT_OBJECT_0)
    {
        m_broken = true;
        End();
    }
    return m_broken;
}

void WriterWatch::End()
{
    if (m_request == nullptr)
        return;
    auto* request = static_cast<OplockRequest*>(m_request);
    const auto oplock = static_cast<HANDLE>(m_oplock);
    // Closing the handle gives the oplock up; the request must be over before its buffers go.
    ::CancelIoEx(oplock, &request->overlapped);
    DWORD transferred = 0;
    ::GetOverlappedResult(oplock, &request->overlapped, &transferred, TRUE);
    ::CloseHandle(oplock);
    ::CloseHandle(static_cast<HANDLE>(m_event));
    delete request;
    m_request = m_oplock = m_event = nullptr;
}

WriterWatch::~WriterWatch()
{
    End();
}
