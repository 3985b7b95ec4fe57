// The worker against a real panel and the real event loop: which events it posts, in which
// order, with which values, for files made on disk.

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
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __WXMSW__
#include <wx/log.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

namespace
{

std::vector<int> Range(int first, int last)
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
};

TEST_F(WorkerTest, PostsOneEventPerPercentAndTheDigestLast)
{
    const struct
    {
        long long size;
        std::vector<int> progress;
    } cases[] = {
        {1, {}},                     // one piece, no progress event
        {4095, {}},                  //
        {4096, {}},                  // the end is seen right after the only full piece
        {4097, {99}},                // 4096 * 100 / 4097, truncated
        {8192, {50}},                //
        {100 * 4096, Range(1, 99)},  // one event per piece
        {1048577, Range(0, 99)},     // 257 pieces, but one event per percent
        // Read in blocks of many pieces: each percent once, across a block's end too.
        {READ_BLOCK_SIZE, Range(0, 99)},
        {2 * READ_BLOCK_SIZE + 4097, Range(0, 99)},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(MakeFile("file-" + std::to_string(c.size), c.size));
    WaitUntilSettled();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        const std::string& path = paths[i];
        for (const char* algorithm : {"MD5", "SHA1"})
        {
            SCOPED_TRACE(std::to_string(c.size) + " bytes, " + algorithm);
            const WorkerEventLog& log = Calculate(path, algorithm);
            ASSERT_FALSE(log.events.empty());
            for (const auto& e : log.events)
                EXPECT_EQ(e.id, ID_WORKER_EVENT);
            EXPECT_EQ(log.ProgressValues(), c.progress);
            EXPECT_EQ(log.events.size(), c.progress.size() + 1);
            EXPECT_EQ(log.events.back().value, 100);
            EXPECT_EQ(log.events.back().text, ReferenceDigest(algorithm, path));
        }
    }
}

TEST_F(WorkerTest, ChangingThePathOrAlgorithmWhileRunningDoesNotAffectTheWorker)
{
    const std::string first = MakeFile("first", 64 << 20);
    const std::string second = MakeFile("second", 10);
    SetPath(first);
    ChooseAlgorithm("MD5");
    WorkerEventLog log(Panel());
    log.onEvent = [&](const WorkerEventLog::Record& r) {
        if (r.value == 1)
        {
            SetPath(second);
            ChooseAlgorithm("SHA1");
        }
    };
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
    EXPECT_EQ(Panel()->GetFilePath(), second);
    EXPECT_EQ(log.events.back().value, 100);
    EXPECT_EQ(log.events.back().text, ReferenceDigest("MD5", first));
}

// Everything that cannot give the digest of the file as it is ends with exactly one failure
// event, and nothing that looks like success.
TEST_F(WorkerTest, EveryFailureEndsWithExactlyOneFailureEvent)
{
    enum class Change { None, Truncate, Append };
    const std::string folder = TempPath("folder");
    const std::string fifo = TempPath("fifo");
    const std::string empty = MakeFile("empty", 0);
    const std::string missing = TempPath("missing");
    const std::string dangling = TempPath("dangling");
    const std::string loop = TempPath("loop");
    // Large and sparse: read fast, but never to the end before the first event is handled.
    const std::string shrinking = MakeSparseFile("shrinking", 1LL << 30);
    const std::string growing = MakeSparseFile("growing", 1LL << 30);

    const struct
    {
        std::string path;
        std::function<void()> replace; // what another program does after the file was chosen
        Change change;
        WorkerFailure failure;
        const char* reason; // empty: the toolkit reports it itself
        std::string systemReason = {}; // what the system's words in that report are, where checked
    } cases[] = {
        {folder, [&] { ASSERT_TRUE(std::filesystem::create_directory(folder)); }, Change::None,
         WorkerFailure::NotARegularFile, "is not a regular file"},
#ifdef __WXGTK__
        {fifo, [&] { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }, Change::None, WorkerFailure::NotARegularFile,
         "is not a regular file"},
#endif
        {empty, {}, Change::None, WorkerFailure::Empty, "is empty"},
        {missing, [] {}, Change::None, WorkerFailure::ReportedByToolkit, ""},
#ifdef __WXGTK__
        // A link is what it points to: where it points nowhere, the open tells why, as for a
        // missing file.
        {dangling, [&] { ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0); }, Change::None,
         WorkerFailure::ReportedByToolkit, "", std::strerror(ENOENT)},
        {loop, [&] { ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0); }, Change::None,
         WorkerFailure::ReportedByToolkit, "", std::strerror(ELOOP)},
#endif
        {shrinking, {}, Change::Truncate, kAWritersChange, kAWritersChangeMessage},
        {growing, {}, Change::Append, kAWritersChange, kAWritersChangeMessage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        if (c.replace)
            SetPathThenReplace(c.path, c.replace);
        else
            SetPath(c.path);
        WorkerEventLog log(Panel());
        log.onEvent = [&](const WorkerEventLog::Record& r) {
            if (r.id == ID_WORKER_EVENT && log.events.size() == 1)
            {
                const std::uintmax_t length = c.change == Change::Truncate ? 4096 : (1ULL << 30) + 1;
                if (c.change != Change::None)
                {
                    std::error_code error;
                    std::filesystem::resize_file(c.path, length, error);
                    EXPECT_FALSE(error) << error.message();
                }
            }
        };
        if (*c.reason != '\0')
        {
            wxTEST_DIALOG(Click(Controls().calculate); WaitFor([&] { return log.Finished(); }, 60s),
                          ExpectMessage(c.reason, "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel()).Containing());
        }
        else
        {
            Click(Controls().calculate);
            WaitFor([&] { return log.Finished(); }, 60s);
        }
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(),
                                [](const auto& e) { return e.id == ID_WORKER_FAILED; }),
                  1);
        for (const auto& e : log.events)
            EXPECT_LT(e.value, 100) << "no completion, no progress of 100";
        // The worker says what went wrong and with which file; the panel words it.
        EXPECT_EQ(log.events.back().value, static_cast<int>(c.failure));
        EXPECT_EQ(log.events.back().text, c.path);

        // The panel is idle again and ready for the next file.
        EXPECT_EQ(Controls().gauge->GetValue(), 0);
        EXPECT_TRUE(Controls().result->IsEmpty());
        EXPECT_TRUE(Controls().calculate->IsEnabled());
        EXPECT_FALSE(Controls().copy->IsEnabled());

        const std::vector<LoggedMessage> logged = TakeLoggedMessages();
        if (*c.reason == '\0')
        {
            ASSERT_EQ(logged.size(), 1u) << "the toolkit's own message, once";
            EXPECT_NE(logged[0].text.find(c.path), wxString::npos) << logged[0].text;
            EXPECT_NE(logged[0].text.find(c.systemReason), wxString::npos) << logged[0].text;
        }
        else
        {
            EXPECT_TRUE(logged.empty());
        }
    }
}

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
// When the file's contents were last read, to the file system's finest step.
long long AccessTime(const std::string& path)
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
bool SetTimesAgo(const std::string& path, std::chrono::hours ago)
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

// Another program writes to the file while the worker is in the middle of it, as a download
// that is filled in piece by piece or a disk image in use is written: what was read is neither
// the old file nor the new one, so there is no digest, even where the length stays the same.
// A program that only reads the file meanwhile changes nothing. The worker is held before one
// of its reads while the other program acts.
TEST_F(WorkerTest, AFileThatIsWrittenWhileItIsReadHasNoDigest)
{
    enum class Other { Nothing, Rewrites, Reads };
    const struct
    {
        Other other;
        int readsBefore; // the worker's reads before it is held
        const char* what;
    } cases[] = {
        {Other::Rewrites, 1, "another program rewrites it whole, at the same length, after the first block"},
        {Other::Nothing, 1, "nobody touches it"},
        // Before the worker's own first read, so that the other program's read is the one that
        // moves the file's access time.
        {Other::Reads, 0, "another program reads it"},
    };
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = MakeFile(std::string("other-program-") + std::to_string(static_cast<int>(c.other)), size);
        const std::string before = ReferenceDigest("SHA1", path);
        // Written and read two days ago: a write now gives it another time of its last write, and
        // a read another time of its last read, also where the system updates that only now and
        // then (Linux's relatime).
        ASSERT_TRUE(SetTimesAgo(path, std::chrono::hours(48)));
        const long long setAccessed = AccessTime(path);
        SetPath(path);
        ChooseAlgorithm("SHA1");
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, c.readsBefore);
        WorkerEventLog log(Panel());
        bool actedWhileHeld = false;
        const auto run = [&] {
            Click(Controls().calculate);
            ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
            if (c.other == Other::Rewrites)
            {
                std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                ASSERT_TRUE(file.is_open());
                const std::string other(static_cast<std::size_t>(size), 'K');
                file.write(other.data(), static_cast<std::streamsize>(other.size()));
                file.close();
                ASSERT_FALSE(file.fail());
            }
            else if (c.other == Other::Reads)
            {
                const long long accessed = AccessTime(path);
                std::ifstream file(path, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                ASSERT_EQ(bytes.size(), static_cast<std::size_t>(size));
                file.close();
#ifdef __WXMSW__
                // Wine moves the access time at the open already, Korvelin's included.
                ASSERT_NE(AccessTime(path), setAccessed) << "the access time did not change while the file was open";
                (void)accessed;
#else
                ASSERT_NE(AccessTime(path), accessed) << "the other program's read did not change the access time";
                (void)setAccessed;
#endif
            }
            actedWhileHeld = WorkerProbeHolding(ProbePoint::BeforeReadingABlock) && !log.Finished();
            ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
            ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
        };
        if (c.other == Other::Rewrites)
        {
            wxTEST_DIALOG(run(), ExpectMessage(kAWritersChangeMessage, "Cannot calculate", wxOK | wxICON_EXCLAMATION,
                                               Panel())
                                     .Containing());
        }
        else
        {
            run();
        }
        ASSERT_TRUE(log.Finished());
        EXPECT_TRUE(actedWhileHeld) << "the other program did not act while the worker was held";
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size));
        const std::string after = ReferenceDigest("SHA1", path);
        if (c.other == Other::Rewrites)
        {
            ASSERT_NE(after, before) << "the other program did not change the bytes";
            std::printf("SHA-1 before the write %s, after it %s; Korvelin showed \"%s\" and %s\n", before.c_str(),
                        after.c_str(), Controls().result->GetValue().utf8_str().data(),
                        log.events.back().id == ID_WORKER_FAILED ? "reported the change" : "reported no change");
            EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
            EXPECT_EQ(log.events.back().value, static_cast<int>(kAWritersChange));
            for (const auto& e : log.events)
                EXPECT_LT(e.value, 100) << "no digest of bytes that changed as they were read";
            EXPECT_TRUE(Controls().result->IsEmpty());
            EXPECT_FALSE(Controls().copy->IsEnabled());
        }
        else
        {
            EXPECT_EQ(after, before);
            EXPECT_EQ(log.events.back().value, 100);
            EXPECT_EQ(log.events.back().text, before);
            EXPECT_EQ(Controls().result->GetValue(), before);
        }
    }
    SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
}
#endif

#if defined(KORVELIN_TEST_PROBES) && defined(__WXGTK__)
// Starts the tests' other Linux program (file_writer.c) with the command on the path.
pid_t StartFileWriter(const char* command, const std::string& path)
{
    const char* argv[] = {KORVELIN_FILE_WRITER, command, path.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, KORVELIN_FILE_WRITER, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    return pid;
}

// Its exit code once it has ended, within the time given, or -1.
int FileWriterResult(pid_t pid, std::chrono::milliseconds timeout = 60s)
{
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file's state as the worker takes it: identity, length and times.
FileState StateOf(const std::string& path)
{
    wxFile file(path);
    FileState state;
    unsigned long error = 0;
    EXPECT_TRUE(file.IsOpened() && TakeFileState(file, state, error)) << path << ": " << error;
    return state;
}

// Another program that has the file open for writing, or maps it for writing, when the read
// begins or at any moment of it: what was read may be neither the old bytes nor the new ones, so
// there is no digest, also where no write shows in the file's times (a store into a mapped page
// that is dirty already changes none). The other program is never kept waiting: its open goes
// through while the worker is held in the middle of the file.
TEST_F(WorkerTest, AFileThatAnotherProgramMayWriteToHasNoDigest)
{
    const struct
    {
        const char* command; // of file_writer.c
        bool beforeTheRead;  // the other program is there before Calculate, or comes while the worker is held
        WorkerFailure failure;
        const char* message;
        const char* what;
    } cases[] = {
        {"hold", true, WorkerFailure::OpenForWriting, "was open for writing in another program",
         "it holds the file open for writing, writing nothing"},
        {"map", true, WorkerFailure::OpenForWriting, "was open for writing in another program",
         "it maps the file for writing, as a torrent client does, and stores into a dirty page"},
        {"hold", false, WorkerFailure::OpenForWriting, "was open for writing in another program",
         "it opens the file for writing in the middle of the read"},
        {"store", false, WorkerFailure::OpenForWriting, "was open for writing in another program",
         "it maps the file and stores into every page in the middle of the read"},
    };
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = MakeFile("written-" + std::to_string(++index), size);
        SetPath(path);
        ChooseAlgorithm("MD5");
        pid_t writer = -1;
        bool notKeptWaiting = false;
        FileState beforeTheStore, afterTheStore;
        WorkerEventLog log(Panel());
        const auto run = [&] {
            if (c.beforeTheRead)
            {
                writer = StartFileWriter(c.command, path);
                ASSERT_NE(writer, -1);
                ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".ready"); }, 20s));
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
                return;
            }
            SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, 1);
            Click(Controls().calculate);
            ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
            writer = StartFileWriter(c.command, path);
            ASSERT_NE(writer, -1);
            // The system holds a writer's open until a lease on the file is given up, for up to
            // 45 s: Korvelin gives it up at once, while its worker is still held.
            if (std::string(c.command) == "hold")
                notKeptWaiting = WaitFor([&] { return std::filesystem::exists(path + ".ready"); }, 10s);
            else
                notKeptWaiting = FileWriterResult(writer, 10s) == 0;
            notKeptWaiting = notKeptWaiting && WorkerProbeHolding(ProbePoint::BeforeReadingABlock);
            ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
            ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
        };
        wxTEST_DIALOG(run(), ExpectMessage(c.message, "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel()).Containing());
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(log.events.back().value, static_cast<int>(c.failure));
        for (const auto& e : log.events)
            EXPECT_LT(e.value, 100) << "no digest of a file that another program may write to";
        EXPECT_TRUE(Controls().result->IsEmpty());
        if (!c.beforeTheRead)
        {
            EXPECT_TRUE(notKeptWaiting) << "the other program was kept waiting";
        }
        if (std::string(c.command) != "store")
        {
            beforeTheStore = StateOf(path);
            std::ofstream(path + ".go").close();
            EXPECT_EQ(FileWriterResult(writer), 0);
            afterTheStore = StateOf(path);
        }
        if (std::string(c.command) == "map")
        {
            EXPECT_EQ(afterTheStore, beforeTheStore) << "the store into a dirty page did change the file's times";
        }
    }
}

// On a file system that keeps times to the second (ext4 with 128-byte inodes, FAT, many network
// shares), and where nothing tells Korvelin of writers (coarse_times.sh runs the suite on such a
// file system, without the right to lease a file that the user does not own), a write in the
// same second as the file's last change leaves its times as they were. A file written a moment
// ago is therefore read once more, after that second, and has a digest only where both reads
// agree.
class CoarseTimesTest : public WorkerTest
{
protected:
    void SetUp() override
    {
        if (std::getenv("KORVELIN_COARSE_TIMES") == nullptr)
            GTEST_SKIP() << "needs a file system with coarse times (coarse_times.sh)";
        WorkerTest::SetUp();
    }

    // A file of someone else's that this user may not lease: nothing tells of its writers.
    std::string UnleasableFile(const std::string& name, long long size)
    {
        const std::string path = MakeFile(name, size);
        EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0) << std::strerror(errno);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_NE(fd, -1);
        EXPECT_EQ(fcntl(fd, F_SETLEASE, F_RDLCK), -1) << "the test can lease the file: Korvelin could too";
        EXPECT_EQ(errno, EACCES);
        close(fd);
        return path;
    }
};

TEST_F(CoarseTimesTest, AFileWrittenAMomentAgoIsReadTwiceAndAWriteInTheSameSecondIsSeen)
{
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    {
        SCOPED_TRACE("nobody writes: the same digest twice");
        const std::string path = UnleasableFile("settled", size);
        ExpectReadTwiceWithItsDigest(path);
    }
    // Another program rewrites it at the same length while the worker is held after its first
    // block, in the same second as the file was made: the times stay as they were. Tried again
    // where the second turned meanwhile, at most a few times.
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt)
    {
        SCOPED_TRACE("rewritten in the same second, attempt " + std::to_string(attempt + 1));
        // Just after a second begins.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::this_thread::sleep_for(1s - (now - std::chrono::duration_cast<std::chrono::seconds>(now)) + 20ms);
        const std::string path = UnleasableFile("rewritten-" + std::to_string(attempt), size);
        const FileState made = StateOf(path);
        SetPath(path);
        ChooseAlgorithm("SHA1");
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, 1);
        WorkerEventLog log(Panel());
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); }, 20s));
                {
                    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                    ASSERT_TRUE(file.is_open());
                    const std::string other(static_cast<std::size_t>(size), 'K');
                    file.write(other.data(), static_cast<std::streamsize>(other.size()));
                }
                sameSecond = StateOf(path) == made;
                ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
                ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
            },
            ExpectMessage("changed while it was being read", "Cannot calculate", wxOK | wxICON_EXCLAMATION, Panel())
                .Containing());
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::Changed));
        EXPECT_TRUE(Controls().result->IsEmpty());
    }
    EXPECT_TRUE(sameSecond) << "every rewrite changed the file's times: the case did not test what times cannot see";
}
#endif

TEST_F(WorkerTest, AStopRequestEndsTheWorkerWithinOnePieceAndItPostsNothingMore)
{
    const std::string path = MakeSparseFile("large", 1LL << 30);
    SetPath(path);
    ChooseAlgorithm("SHA1");
    WorkerEventLog log(Panel());
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return !log.events.empty(); }, 20s));

    // Closing the window asks the worker to stop and returns only when the worker is gone, so
    // whatever it posted is in the queue by now; the window is deleted only after the queue.
    Frame()->Close();
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(log.Finished()) << "a stopped worker posted a result or a failure";
    ASSERT_FALSE(log.ProgressValues().empty());
    EXPECT_LT(log.ProgressValues().back(), 50) << "the worker went on long after the stop request";
    EXPECT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
    EXPECT_FALSE(log.Finished());
}

#ifdef KORVELIN_TEST_PROBES
// The file is read while it is hashed: with the hash held at its first bytes, the reader goes on
// until every buffer is full, and no further; once the first block is hashed, its buffer is read
// into again. The digest is that of the file.
TEST_F(WorkerTest, TheFileIsReadAheadOfTheHashAsFarAsItsBuffersGo)
{
    constexpr long long size = 2 * READ_AHEAD_BLOCKS * READ_BLOCK_SIZE + 5;
    const std::string path = MakeFile("read-ahead", size);
    WaitUntilSettled();
    SetPath(path);
    ChooseAlgorithm("SHA1");
    const auto reading = [] { return WorkerProbeHolding(ProbePoint::BeforeReadingABlock); };
    const auto released = [] { return WorkerProbeReleases(ProbePoint::BeforeReadingABlock) == 1; };
    SetWorkerProbe(ProbePoint::BeforeHashingAPiece, 30000);
    // The read of the last block that fits beside the first.
    SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000, 1, static_cast<int>(READ_AHEAD_BLOCKS) - 1);
    WorkerEventLog log(Panel());
    Click(Controls().calculate);
    const bool hashHeld = WaitFor([] { return WorkerProbeHolding(ProbePoint::BeforeHashingAPiece); }, 20s);
    const bool readAhead = WaitFor(reading, 20s);
    ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
    const bool readOn = WaitFor(released, 20s);
    // The next read needs the first block's buffer.
    SetWorkerProbe(ProbePoint::BeforeReadingABlock, 30000);
    const bool bounded = !WaitFor(reading, 1s);
    ReleaseWorkerProbe(ProbePoint::BeforeHashingAPiece);
    const bool readAgain = WaitFor(reading, 20s);
    ReleaseWorkerProbe(ProbePoint::BeforeReadingABlock);
    const bool finished = WaitFor([&] { return log.Finished(); }, 60s);
    SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
    SetWorkerProbe(ProbePoint::BeforeHashingAPiece, 0, 0);

    EXPECT_TRUE(hashHeld);
    EXPECT_TRUE(readAhead) << "the reader did not read on while the first block waited for the hash";
    EXPECT_TRUE(readOn);
    EXPECT_TRUE(bounded) << "the reader read more blocks than it has buffers";
    EXPECT_TRUE(readAgain) << "the reader did not go on once the first block was hashed";
    ASSERT_TRUE(finished);
    EXPECT_EQ(log.events.back().value, 100);
    EXPECT_EQ(log.events.back().text, ReferenceDigest("SHA1", path));
}
#endif

#ifdef __WXMSW__
// A disk that fails a read (windows_faulty_disk.sh preloads the read shim into Wine and names
// the file): the user reads the system's own words for the failure, those of its last-error
// code, and not those of the unrelated Windows error that has the C runtime's errno for its
// number (under Wine a failing disk is ERROR_NOT_READY, 21, for which the C runtime sets EINVAL,
// 22, and Windows's error 22 is "The device does not recognize the command").
TEST_F(WorkerTest, AFailedReadIsReportedInTheSystemsOwnWords)
{
    const char* file = std::getenv("KORVELIN_FAULTY_FILE");
    if (file == nullptr)
        GTEST_SKIP() << "needs the read shim preloaded into Wine (windows_faulty_disk.sh)";
    const WorkerEventLog& log = Calculate(file, "SHA1");
    ASSERT_TRUE(log.Finished());
    EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
    EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::ReportedByToolkit));
    const std::vector<LoggedMessage> logged = TakeLoggedMessages();
    ASSERT_EQ(logged.size(), 1u) << "one message for the failed read";
    const wxString text = logged[0].text;
    std::printf("the user read: %s\n", text.utf8_str().data());

    // The same failure as the worker met, read here: the disk fails every read from now on.
    const int fd = _wopen(wxString(file).wc_str(), _O_RDONLY | _O_BINARY);
    ASSERT_NE(fd, -1);
    char piece[4096];
    SetLastError(0);
    errno = 0;
    const int n = _read(fd, piece, sizeof piece);
    const unsigned long systemCode = GetLastError();
    const int runtimeErrno = errno;
    _close(fd);
    ASSERT_EQ(n, -1) << "the disk did not fail this read";
    ASSERT_NE(systemCode, static_cast<unsigned long>(runtimeErrno)) << "the two codes agree: nothing to tell apart";

    // "... (error N: the system's text for N)"
    unsigned long code = 0;
    const int at = text.Find("(error ");
    ASSERT_NE(at, wxNOT_FOUND) << text;
    ASSERT_TRUE(text.Mid(at + 7).BeforeFirst(':').ToULong(&code)) << text;
    EXPECT_EQ(code, systemCode) << "the C runtime's errno was taken for a Windows error code";
    EXPECT_NE(text.find(wxSysErrorMsgStr(systemCode)), wxString::npos) << text;
}
#endif

#ifdef __WXMSW__
// Starts the other program of the tests (file_holder.cpp) with the arguments.
HANDLE StartFileHolder(const std::wstring& arguments)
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
long FileHolderResult(HANDLE process)
{
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<long>(code);
}

// A file that another program holds open without sharing it (a database, an open mailbox):
// the toolkit's own line for a failed open, with the system's words for the sharing violation.
TEST_F(WorkerTest, AFileThatAnotherProgramHoldsIsReportedInTheSystemsWords)
{
    const std::string path = MakeFile("held", 10000);
    const HANDLE holder = StartFileHolder(L"hold \"" + wxString(path).ToStdWstring() + L"\"");
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".held"); }, 20s));

    const WorkerEventLog& log = Calculate(path, "MD5");
    ASSERT_TRUE(log.Finished());
    EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
    EXPECT_EQ(log.events.back().value, static_cast<int>(WorkerFailure::ReportedByToolkit));
    EXPECT_TRUE(Controls().result->IsEmpty());
    const std::vector<LoggedMessage> logged = TakeLoggedMessages();
    ASSERT_EQ(logged.size(), 1u);
    const wxString text = logged[0].text;
    std::printf("the user read: %s\n", text.utf8_str().data());
    EXPECT_TRUE(text.StartsWith(WithName("can't open file '%s'", wxString(path)))) << text;
    EXPECT_NE(text.find(wxString::Format("(error %d: ", ERROR_SHARING_VIOLATION)), wxString::npos) << text;
    EXPECT_NE(text.find(wxSysErrorMsgStr(ERROR_SHARING_VIOLATION)), wxString::npos) << text;

    std::ofstream(path + ".release").close();
    EXPECT_EQ(FileHolderResult(holder), 0);
}

// A path longer than the system's old limit of 260 characters is hashed, whether it comes from
// the file dialog or from a drop.
TEST_F(WorkerTest, APathOfThreeHundredCharactersIsHashedFromTheDialogAndFromADrop)
{
    std::string folder = "long";
    while (TempPath(folder + "/file.bin").size() <= 300)
        folder += "/" + std::string(40, 'd');
    std::filesystem::create_directories(std::filesystem::path(wxString(TempPath(folder)).ToStdWstring()));
    const std::string path = MakeFile(folder + "/file.bin", 70000);
    ASSERT_GT(path.size(), 300u);
    const std::string digest = ReferenceDigest("MD5", path);
    ASSERT_EQ(digest.size(), 32u) << "the reference could not read " << path;

    Calculate(path, "MD5");
    EXPECT_EQ(Controls().result->GetValue(), digest) << "dropped";

    Calculate(MakeFile("other", 10), "MD5");
    wxTEST_DIALOG(Click(Controls().browse), wxExpectModal<wxFileDialog>(wxString(path)));
    EXPECT_EQ(Panel()->GetFilePath(), wxString(path));
    WorkerEventLog log(Panel());
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 20s));
    EXPECT_EQ(Controls().result->GetValue(), digest) << "chosen in the dialog";
}

// A file whose name ends in a dot or a space, which other programs can make (here through the
// system's literal names) and Explorer shows, but which Windows does not open by that name: a
// drop of it is taken, and Calculate says what the system says, as for any file that cannot be
// opened.
TEST_F(WorkerTest, ANameEndingInADotOrASpaceGetsTheSystemsReason)
{
    for (const char* end : {".", " "})
    {
        SCOPED_TRACE(std::string("the name ends in '") + end + "'");
        const std::string path = TempPath(std::string("trailing") + end);
        std::wstring literal = wxString(path).ToStdWstring();
        std::replace(literal.begin(), literal.end(), L'/', L'\\');
        literal = L"\\\\?\\" + literal;
        const HANDLE made = ::CreateFileW(literal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE) << "could not make " << path;
        DWORD written = 0;
        ::WriteFile(made, "bytes", 5, &written, nullptr);
        ::CloseHandle(made);

        const WorkerEventLog& log = Calculate(path, "MD5");
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().id, ID_WORKER_FAILED);
        EXPECT_TRUE(Controls().result->IsEmpty());
        const std::vector<LoggedMessage> logged = TakeLoggedMessages();
        ASSERT_EQ(logged.size(), 1u) << "the user was told nothing";
        const wxString text = logged[0].text;
        std::printf("the user read: %s\n", text.utf8_str().data());
        EXPECT_TRUE(text.StartsWith(WithName("can't open file '%s'", wxString(path)))) << text;
        EXPECT_NE(text.find(wxString::Format("(error %d: ", ERROR_FILE_NOT_FOUND)), wxString::npos) << text;
        ::DeleteFileW(literal.c_str());
    }
}

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
// Another program that has the file open for writing when the read begins, or that writes it
// anew while the worker is held in the middle of it: no digest. Neither program is kept from
// its work.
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
#endif

// Lengths and percentages past 2^32 bytes.
TEST_F(WorkerTest, SlowFileLargerThanFourGiB)
{
    const std::string path = MakeSparseFile("huge", (4LL << 30) + 4097, "Korvelin");
    WaitUntilSettled();

    const WorkerEventLog& log = Calculate(path, "SHA1");
    EXPECT_EQ(log.ProgressValues(), Range(0, 99));
    EXPECT_EQ(log.events.back().value, 100);
    EXPECT_EQ(log.events.back().text, ReferenceDigest("SHA1", path));
}
} // namespace
