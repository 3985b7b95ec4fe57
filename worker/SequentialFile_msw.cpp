// Windows: the hint (FILE_FLAG_SEQUENTIAL_SCAN) and the sharing can only be given when the file
// is opened. The toolkit's file class and the C runtime's _wopen share reading and writing but
// not deleting, so while the file was open no other program could rename or delete it: the file
// is opened here with every kind of sharing and its handle then given to a wxFile.

#include "worker/SequentialFile.h"

#include "worker/SystemTexts.h"
#include "worker/ToolkitTexts.h"

#include <wx/file.h>
#include <wx/thread.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool OpenSequential(wxFile& file, const wxString& path)
{
    const HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        // The toolkit's own words, as its file class logs them for a failed open, with the
        // system's reason (a sharing violation when another program holds the file).
        const DWORD code = ::GetLastError(); // before the message is made
        LogSystemError(code, ToolkitTexts::CannotOpen(path));
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1)
    {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        LogSystemError(code, ToolkitTexts::CannotOpen(path));
        return false;
    }
    file.Attach(fd);
    return true;
}

void CancelBlockedRead(wxThread& reader)
{
    // Ends a synchronous ReadFile() that waits for a server that does not answer; the read
    // then fails with ERROR_OPERATION_ABORTED.
    ::CancelSynchronousIo(static_cast<HANDLE>(reader.MSWGetHandle()));
}

bool IsCancelledRead(unsigned long code)
{
    return code == ERROR_OPERATION_ABORTED;
}
