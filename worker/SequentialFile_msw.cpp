// Windows: the hint (FILE_FLAG_SEQUENTIAL_SCAN) and the sharing can only be given when the file
// is opened. The toolkit's file class and the C runtime's _wopen share reading and writing but
// not deleting, so while the file was open no other program could rename or delete it: the file
// is opened here with every kind of sharing and its handle then given to a wxFile.

#include "worker/SequentialFile.h"

#include <wx/file.h>
#include <wx/thread.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Large pages on Windows need a privilege that a user's program does not hold: ordinary memory.
ReadMemory TakeReadMemory(std::size_t size)
{
    return ReadMemory(new unsigned char[size]);
}

void ReadMemoryRelease::operator()(unsigned char* bytes) const
{
    delete[] bytes;
}

bool OpenSequential(wxFile& file, const wxString& path, unsigned long& error)
{
    const HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        // A sharing violation when another program holds the file.
        error = ::GetLastError();
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1)
    {
        error = ::GetLastError();
        ::CloseHandle(handle);
        return false;
    }
    file.Attach(fd);
    return true;
}

bool TakeFileState(const wxFile& file, FileState& state, unsigned long& error)
{
    // The file that an open handle reads cannot change, so its identity is left out: the
    // volume's serial number, which GetFileInformationByHandle() gives, is asked of the mount
    // manager (under Wine another process, a millisecond of a small file's wait each time).
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO times;
    if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
    {
        error = ::GetLastError();
        return false;
    }
    state.length = standard.EndOfFile.QuadPart;
    state.written = times.LastWriteTime.QuadPart;
    state.changed = times.ChangeTime.QuadPart;
    return true;
}

long long ReadAt(const wxFile& file, unsigned char* buffer, std::size_t size, long long offset, unsigned long& error)
{
    // The handle is synchronous, so that the system runs its reads one after the other: the
    // readers overlap the hash, and the system's own read-ahead (FILE_FLAG_SEQUENTIAL_SCAN)
    // keeps the disk busy.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    if (!::ReadFile(handle, buffer, asked, &got, &at))
    {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF)
            return 0;
        error = code;
        return -1;
    }
    return static_cast<long long>(got);
}

bool IsInterruptedRead(unsigned long)
{
    return false;
}

bool IsNotReadyRead(unsigned long)
{
    // ERROR_NOT_READY is a failing disk, which the user is told of.
    return false;
}

// In 100 ns steps since 1601, as the file times.
const long long kFileTimeStep = 20000000LL;

long long FileTimeNow()
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

void CancelBlockedRead(wxThread& reader)
{
    // Ends a synchronous CreateFileW() or ReadFile() that waits for a server that does not
    // answer; it then fails with ERROR_OPERATION_ABORTED.
    ::CancelSynchronousIo(static_cast<HANDLE>(reader.MSWGetHandle()));
}

bool IsCancelledRead(unsigned long code)
{
    return code == ERROR_OPERATION_ABORTED;
}
