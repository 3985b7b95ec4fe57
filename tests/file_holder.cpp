// Another Windows program that uses a file while Korvelin reads it:
//   file_holder hold PATH        opens PATH sharing nothing (as a database or a mailbox does),
//                                creates PATH.held, and keeps it open until PATH.release exists
//                                (at most a minute)
//   file_holder write PATH       opens PATH for writing, sharing everything (as an editor or a
//                                download may keep it), creates PATH.held, and keeps it open
//                                without writing until PATH.release exists (at most a minute)
//   file_holder map PATH         maps PATH for writing, as a download client may write it, closes
//                                its handles (the view keeps the file), stores into the view,
//                                creates PATH.held, and keeps the view until PATH.release exists
//                                (at most a minute)
//   file_holder rewrite PATH     opens PATH for writing, sharing everything, writes it anew at
//                                its own length and closes it
//   file_holder rename PATH NEW  opens PATH for writing, as a program that may append to it
//                                would, and renames it to NEW while it is open
// Exits with 0, or with the system's error code of the step that failed.

#include <windows.h>

#include <string>

namespace
{
bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates PATH.held and waits until PATH.release exists, at most a minute.
void HoldUntilReleased(const std::wstring& path)
{
    ::CloseHandle(::CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    for (int i = 0; i < 6000 && !Exists(path + L".release"); ++i)
        ::Sleep(10);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return ERROR_BAD_ARGUMENTS;
    const std::wstring command = argv[1], path = argv[2];
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (command == L"hold" || command == L"write")
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, command == L"write" ? everyone : 0,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        HoldUntilReleased(path);
        ::CloseHandle(file);
        return 0;
    }
    if (command == L"map")
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
        const DWORD mapError = ::GetLastError();
        ::CloseHandle(file);
        if (mapping == nullptr)
            return static_cast<int>(mapError);
        auto* bytes = static_cast<unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
        const DWORD viewError = ::GetLastError();
        ::CloseHandle(mapping);
        if (bytes == nullptr)
            return static_cast<int>(viewError);
        bytes[0] ^= 0xFF;
        HoldUntilReleased(path);
        ::UnmapViewOfFile(bytes);
        return 0;
    }
    if (command == L"rewrite")
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        LARGE_INTEGER size{};
        ::GetFileSizeEx(file, &size);
        const std::string other(static_cast<std::size_t>(size.QuadPart), 'K');
        DWORD written = 0;
        const bool wrote = ::WriteFile(file, other.data(), static_cast<DWORD>(other.size()), &written, nullptr) != FALSE;
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return wrote ? 0 : static_cast<int>(error);
    }
    if (command == L"rename" && argc == 4)
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        const bool renamed = ::MoveFileExW(path.c_str(), argv[3], 0) != FALSE;
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return renamed ? 0 : static_cast<int>(error);
    }
    return ERROR_BAD_ARGUMENTS;
}
