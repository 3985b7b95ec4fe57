// Another Windows program that uses a file while Korvelin reads it:
//   file_holder hold PATH        opens PATH sharing nothing (as a database or a mailbox does),
//                                creates PATH.held, and keeps it open until PATH.release exists
//                                (at most a minute)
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
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return ERROR_BAD_ARGUMENTS;
    const std::wstring command = argv[1], path = argv[2];
    if (command == L"hold")
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        ::CloseHandle(::CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        for (int i = 0; i < 6000 && !Exists(path + L".release"); ++i)
            ::Sleep(10);
        ::CloseHandle(file);
        return 0;
    }
    if (command == L"rename" && argc == 4)
    {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return static_cast<int>(::GetLastError());
        const bool renamed = ::MoveFileExW(path.c_str(), argv[3], 0) != FALSE;
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return renamed ? 0 : static_cast<int>(error);
    }
    return ERROR_BAD_ARGUMENTS;
}
