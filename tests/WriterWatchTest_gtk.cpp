// Linux: what tells Korvelin of another program that writes to the file it reads, a lease where
// the system grants one and the file's times or a second read where it does not, against real
// writers: another process, through the file or through a shared mapping.

#include "tests/WorkerTest.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
namespace
{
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

// Makes the file someone else's, which this user may not lease: nothing tells of its writers.
std::string AnotherUsers(const std::string& path)
{
    EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0) << std::strerror(errno);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(fd, -1);
    EXPECT_EQ(fcntl(fd, F_SETLEASE, F_RDLCK), -1) << "the test can lease the file: Korvelin could too";
    EXPECT_EQ(errno, EACCES);
    close(fd);
    return path;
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

    std::string UnleasableFile(const std::string& name, long long size) { return AnotherUsers(MakeFile(name, size)); }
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
        SleepUntilASecondBegins();
        const std::string path = UnleasableFile("rewritten-" + std::to_string(attempt), size);
        const FileState made = StateOf(path);
        ExpectTheChangeSeen(path, [&] {
            RewriteWhole(path, size);
            sameSecond = StateOf(path) == made;
        });
    }
    EXPECT_TRUE(sameSecond) << "every rewrite changed the file's times: the case did not test what times cannot see";
}

// Where no lease tells of writers (unwatched.sh makes the file system): another user's file on
// tmpfs or ext4, whose times a store into a mapped page that is dirty already leaves as they
// are; a FUSE mount, whose lease sees only the writers that go through the mount, while others
// write to its store. A file there is read a second time, and has a digest only where both
// reads gave the same bytes; a writer between the two reads of a byte is seen.
class UnwatchedTest : public WorkerTest
{
protected:
    void SetUp() override
    {
        const char* kind = std::getenv("KORVELIN_UNWATCHED");
        if (kind == nullptr)
            GTEST_SKIP() << "needs a file system made by unwatched.sh";
        m_kind = kind;
        WorkerTest::SetUp();
    }

    bool OnFuse() const { return m_kind.rfind("fuse", 0) == 0; }

    // A file of the case: another user's, or on FUSE one that the mount lets Korvelin lease.
    std::string CaseFile(const std::string& name, long long size)
    {
        const std::string path = MakeFile(name, size);
        if (!OnFuse())
            return AnotherUsers(path);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_NE(fd, -1);
        EXPECT_EQ(fcntl(fd, F_SETLEASE, F_RDLCK), 0) << "the mount grants no lease: " << std::strerror(errno);
        close(fd);
        return path;
    }

    // Where a FUSE mount's file is in its store.
    std::string InTheStore(const std::string& path) const
    {
        const std::string mount = std::filesystem::temp_directory_path().string();
        return std::getenv("KORVELIN_STORE") + path.substr(mount.size());
    }

    std::string m_kind;
};

TEST_F(UnwatchedTest, AFileThatNobodyWritesHasItsDigestAfterTwoReads)
{
    ExpectReadTwiceWithItsDigest(CaseFile("settled", 3 * READ_BLOCK_SIZE + 5));
}

// A download client that runs as a user of its own writes into a shared folder through a shared
// mapping, whose pages it dirtied a few seconds before the read: its stores during the read move
// no times.
TEST_F(UnwatchedTest, AStoreIntoADirtyMappedPageOfAnotherUsersFileIsSeen)
{
    if (OnFuse())
        GTEST_SKIP() << "another user's file, on tmpfs and ext4";
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    const std::string path = CaseFile("mapped", size);
    const pid_t writer = StartFileWriter("map", path);
    ASSERT_NE(writer, -1);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".ready"); }, 20s));
    // Its first store was more than a time step ago, so that its times do not look like a
    // change of a moment ago.
    ASSERT_TRUE(WaitFor([&] { return LastChange(StateOf(path)) < FileTimeNow() - kFileTimeStep - kFileTimeStep / 20; }, 10s));
    bool timesKept = false;
    ExpectTheChangeSeen(path, [&] {
        const FileState before = StateOf(path);
        std::ofstream(path + ".go").close();
        ASSERT_EQ(FileWriterResult(writer), 0);
        timesKept = StateOf(path) == before;
    });
    EXPECT_TRUE(timesKept) << "the store moved the file's times: the case did not test what times cannot see";
}

// Another user's file on a disk's file system that last changed long ago, beyond the time in
// which the system writes a dirty page back: every page of it is clean, so that a store through
// a mapping moves its times. It is read once, and a store during the read is seen.
TEST_F(UnwatchedTest, AStoreIntoAnotherUsersFileChangedLongAgoMovesItsTimes)
{
    const char* path = std::getenv("KORVELIN_LONG_AGO");
    if (path == nullptr)
        GTEST_SKIP() << "needs a file that changed long ago (unwatched.sh ext4)";
    {
        SCOPED_TRACE("nobody writes: read once");
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 100);
        const WorkerEventLog& log = Calculate(path, "SHA1");
        const int reads = WorkerProbeReleases(ProbePoint::BeforeReadingABlock);
        SetWorkerProbe(ProbePoint::BeforeReadingABlock, 0, 0);
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(log.events.back().text, ReferenceDigest("SHA1", path));
        EXPECT_EQ(reads, 4) << "the file's blocks were not read once each";
    }
    SCOPED_TRACE("another program stores into every page through a mapping");
    ExpectTheChangeSeen(path, [&] { ASSERT_EQ(FileWriterResult(StartFileWriter("store", path)), 0); });
}

// Another program rewrites the FUSE mount's file in its store, at the same length, in the middle
// of the read: the lease that the mount granted does not break. On a store that keeps times to the
// second, also within the same second as the file was made, when the mount shows the same times.
// Tried again where the second turned meanwhile, at most a few times.
TEST_F(UnwatchedTest, ARewriteOfAFuseMountsStoreIsSeen)
{
    if (!OnFuse())
        GTEST_SKIP() << "a FUSE mount and its store";
    constexpr long long size = 3 * READ_BLOCK_SIZE + 5;
    const bool coarse = m_kind == "fuse-coarse";
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt)
    {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        SleepUntilASecondBegins();
        const std::string path = CaseFile("rewritten-" + std::to_string(attempt), size);
        const FileState made = StateOf(path);
        ExpectTheChangeSeen(path, [&] {
            RewriteWhole(InTheStore(path), size);
            sameSecond = StateOf(path) == made;
        });
        if (!coarse)
            break;
    }
    if (coarse)
    {
        EXPECT_TRUE(sameSecond) << "every rewrite changed the file's times: the case did not test what times cannot see";
    }
}
} // namespace
#endif
