#pragma once

// What the worker's tests share: the worker against a real panel and the real event loop, which
// events it posts, in which order, with which values, for files made on disk.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "worker/SequentialFile.h"
#include "worker/SingleFileThread.h"
#include "worker/TestProbe.h"
#include "worker/UserText.h"
#include "worker/WorkerFailure.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <fcntl.h>
#include <sys/stat.h>
#endif
#ifdef __WXMSW__
#include <windows.h>
#endif

#include <chrono>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

inline std::vector<int> Range(int first, int last)
{
    std::vector<int> values(static_cast<std::size_t>(last - first + 1));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// What another program's write during the read is reported as: on Linux its lease break comes
// first, so the writer is known ("was open for writing"); under Wine, which grants no oplock,
// only the file's state tells ("changed").
#ifdef __WXGTK__
constexpr WorkerFailure kAWritersChange = WorkerFailure::OpenForWriting;
constexpr const char* kAWritersChangeMessage = "was open for writing in another program while it was being read";
#else
constexpr WorkerFailure kAWritersChange = WorkerFailure::Changed;
constexpr const char* kAWritersChangeMessage = "changed while it was being read";
#endif

// When the file's contents were last read, to the file system's finest step.
inline long long AccessTime(const std::string& path)
{
#ifdef __WXMSW__
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wxString(path).wc_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.ftLastAccessTime.dwHighDateTime) << 32) | data.ftLastAccessTime.dwLowDateTime;
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_atim.tv_sec) * 1000000000LL + info.st_atim.tv_nsec;
#endif
}

// Makes the file last written and last read that long ago.
inline bool SetTimesAgo(const std::string& path, std::chrono::hours ago)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch() - ago)
                                  .count();
#ifdef __WXMSW__
    const HANDLE file = ::CreateFileW(wxString(path).wc_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // In 100 ns steps since 1601.
    const unsigned long long ticks = (static_cast<unsigned long long>(seconds) + 11644473600ULL) * 10000000ULL;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = ::SetFileTime(file, nullptr, &time, &time) != 0;
    ::CloseHandle(file);
    return set;
#else
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// Writes the file anew at its own length, as another program that saves it does.
inline void RewriteWhole(const std::string& path, long long size)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open()) << path;
    const std::string other(static_cast<std::size_t>(size), 'K');
    file.write(other.data(), static_cast<std::streamsize>(other.size()));
    file.close();
    ASSERT_FALSE(file.fail());
}

// Waits until just after the system's clock begins a new second, so that what follows falls in
// the same second of a file system's times as far as it can.
inline void SleepUntilASecondBegins()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::this_thread::sleep_for(1s - (now - std::chrono::duration_cast<std::chrono::seconds>(now)) + 20ms);
}

class WorkerTest : public KorvelinTest
{
protected:
    // Calculates the SHA-1 digest of a file of many pieces written a moment ago where nothing
    // watches for writers: it is read twice, the second time once the file system's time step is
    // over, and has its digest. The gauge rises once over both reads, a step per percent.
    void ExpectReadTwiceWithItsDigest(const std::string& path)
    {
        const auto made = std::chrono::steady_clock::now();
        const WorkerEventLog& log = Calculate(path, "SHA1");
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().value, 100);
        EXPECT_EQ(log.events.back().text, ReferenceDigest("SHA1", path));
        EXPECT_EQ(log.ProgressValues(), Range(0, 99)) << "the gauge went back, or skipped a percent";
        EXPECT_GE(std::chrono::steady_clock::now() - made, 1s) << "read again before the time step was over";
    }

#ifdef KORVELIN_TEST_PROBES
    // Calculates the SHA-1 digest while another program changes the file, with the worker held
    // before its second block; the other program is `write`. The change must be reported, and
    // no digest shown.
    template <typename Write>
    void ExpectTheChangeSeen(const std::string& path, Write write)
    {
        SetPath(path);
        ChooseAlgorithm("SHA1");
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, 1);
        WorkerEventLog log(Panel());
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
                write();
                ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
            },
            ExpectMessage("changed while it was being read", "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel())
                .Containing());
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::Changed));
        for (const auto& e : log.events)
            EXPECT_LT(e.value, 100) << "no digest of bytes that changed as they were read";
        EXPECT_TRUE(Controls().result->IsEmpty());
    }
#endif
};

#ifdef __WXMSW__
// Starts the other program of the tests (file_holder.cpp) with the arguments.
inline HANDLE StartFileHolder(const std::wstring& arguments)
{
    std::wstring line = L"\"" + wxString(KORVELIN_FILE_HOLDER).ToStdWstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits for the program to end and returns its exit code, or -1.
inline long FileHolderResult(HANDLE process)
{
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<long>(code);
}
#endif
