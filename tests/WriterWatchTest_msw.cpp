// Windows: what tells Korvelin of another program that writes to the file it reads, the share
// probe, an oplock where the system grants one and the file's times or a second read where it
// does not, against another process (file_holder.cpp).

#include "tests/WorkerTest.h"

#include <winioctl.h>

#include <filesystem>
#include <fstream>

namespace
{
#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
// Another program that has the file open for writing when the read begins, that comes in the
// middle of it and keeps the file, or that writes it anew while the worker is held in the middle
// of it: no digest. Neither program is kept from its work.
TEST_F(WorkerTest, AFileThatAnotherProgramMayWriteToHasNoDigest)
{
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    {
        SCOPED_TRACE("it holds the file open for writing, writing nothing");
        const std::string path = MakeFile("held-for-writing", size);
        const HANDLE holder = StartFileHolder(L"write \"" + wxString(path).ToStdWstring() + L"\"");
        ASSERT_NE(holder, nullptr);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".held"); }, 20s));
        WorkerEventLog log(Panel());
        SetPath(path);
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
            },
            ExpectMessage("was open for writing in another program", "Cannot calculate", wxOK | wxICON_EXCLAMATION,
                          Panel())
                .Containing());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::OpenForWriting));
        EXPECT_TRUE(Controls().result->IsEmpty());
        std::ofstream(path + ".release").close();
        EXPECT_EQ(FileHolderResult(holder), 0);
    }
    // One that comes in the middle of the read and still has the file when it ends: it opens
    // it for writing, which breaks no oplock, or writes through a mapped view, which breaks none
    // either; the probe at the end sees both.
    for (const wchar_t* command : {L"write", L"map"})
    {
        SCOPED_TRACE(wxString(command).utf8_string() + " in the middle of the read");
        const std::string path = MakeFile(wxString(command).utf8_string() + "-in-the-middle", size);
        WaitUntilSettled();
        SetPath(path);
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, 1);
        WorkerEventLog log(Panel());
        HANDLE holder = nullptr;
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
                holder = StartFileHolder(std::wstring(command) + L" \"" + wxString(path).ToStdWstring() + L"\"");
                ASSERT_NE(holder, nullptr);
                ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".held"); }, 20s));
                ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
            },
            ExpectMessage("while it was being read", "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel()).Containing());
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        // Wine's probe does not count a view whose handles are closed; its store moves the
        // times there, as on Linux, where Wine keeps the file.
        const auto failure = static_cast<WorkerFailure>(log.events.back().value);
        if (std::wstring(command) == L"write")
            EXPECT_EQ(failure, WorkerFailure::OpenForWriting);
        else
            EXPECT_TRUE(failure == WorkerFailure::OpenForWriting || failure == WorkerFailure::Changed)
                << static_cast<int>(failure);
        EXPECT_TRUE(Controls().result->IsEmpty());
        std::ofstream(path + ".release").close();
        EXPECT_EQ(FileHolderResult(holder), 0);
    }
    {
        SCOPED_TRACE("it writes the file anew in the middle of the read");
        const std::string path = MakeFile("rewritten", size);
        SetPath(path);
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, 1);
        WorkerEventLog log(Panel());
        long result = -1;
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
                result = FileHolderResult(StartFileHolder(L"rewrite \"" + wxString(path).ToStdWstring() + L"\""));
                ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
            },
            ExpectMessage("changed while it was being read", "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel())
                .Containing());
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        EXPECT_EQ(result, 0) << "the other program could not write";
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::Changed));
        EXPECT_TRUE(Controls().result->IsEmpty());
    }
}
#endif

// Where the system grants no oplock (FAT, older servers, Wine), nothing tells Korvelin of a
// writer that comes during the read but the file's times, which a write in the same 2 seconds
// as the last one may leave as they were: a file written a moment ago is read twice, and has
// its digest since both reads agree.
TEST_F(WorkerTest, AFileWrittenAMomentAgoIsReadTwiceWhereNoOplockIsGranted)
{
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    const std::string path = MakeFile("a-moment-ago", size);
    {
        const HANDLE file = ::CreateFileW(wxString(path).wc_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        OVERLAPPED overlapped{};
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        REQUEST_OPLOCK_INPUT_BUFFER input{REQUEST_OPLOCK_CURRENT_VERSION, sizeof input, OPLOCK_LEVEL_CACHE_READ,
                                          REQUEST_OPLOCK_INPUT_FLAG_REQUEST};
        REQUEST_OPLOCK_OUTPUT_BUFFER output{};
        output.StructureVersion = REQUEST_OPLOCK_CURRENT_VERSION;
        output.StructureLength = sizeof output;
        const bool granted = !::DeviceIoControl(file, FSCTL_REQUEST_OPLOCK, &input, sizeof input, &output,
                                                sizeof output, nullptr, &overlapped) &&
                             ::GetLastError() == ERROR_IO_PENDING;
        if (granted)
        {
            ::CancelIoEx(file, &overlapped);
            DWORD transferred = 0;
            ::GetOverlappedResult(file, &overlapped, &transferred, TRUE);
        }
        ::CloseHandle(overlapped.hEvent);
        ::CloseHandle(file);
        if (granted)
            GTEST_SKIP() << "the system grants an oplock here: writers are watched, and the file is read once";
    }
    ExpectReadTwiceWithItsDigest(path);
}

// Korvelin never keeps another program from using the file it reads: one that opens it for
// writing and renames it meanwhile can. A program had the file open for writing then, and the
// rename moved its change time, so there is no digest; the read itself goes on under the new
// name, with no error.
TEST_F(WorkerTest, AnotherProgramCanRenameTheFileWhileItIsRead)
{
    const std::string path = MakeSparseFile("renamed", 1LL << 30, "Korvelin");
    const std::string renamed = path + ".moved";
    WaitUntilSettled();
    SetPath(path);
    WorkerEventLog log(Panel());
    long result = -1;
    bool tried = false, duringTheRead = false;
    log.onEvent = [&](const WorkerEventLog::Record&) {
        if (tried)
            return;
        tried = true;
        result = FileHolderResult(StartFileHolder(L"rename \"" + wxString(path).ToStdWstring() + L"\" \"" +
                                                  wxString(renamed).ToStdWstring() + L"\""));
        duringTheRead = !log.Finished();
    };
    wxTEST_DIALOG(
        {
            Click(Controls().calculate);
            ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
        },
        ExpectMessage("while it was being read", "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel()).Containing());
    EXPECT_EQ(result, 0) << "the other program could not rename the file while it was read";
    EXPECT_TRUE(duringTheRead);
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
    const auto failure = static_cast<WorkerFailure>(log.events.back().value);
    EXPECT_TRUE(failure == WorkerFailure::Changed || failure == WorkerFailure::OpenForWriting)
        << static_cast<int>(failure);
    EXPECT_TRUE(TakeLoggedMessages().empty()) << "the read failed";
}
} // namespace
