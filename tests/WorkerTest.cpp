// The worker's cases on every system: which events it posts, in which order, with which values,
// for files made on disk. Each system's watch for writers has its cases in a file of its own
// (WriterWatchTest_gtk.cpp, WriterWatchTest_msw.cpp).

#include "tests/WorkerTest.h"

#ifdef __WXMSW__
#include <wx/log.h>

#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace
{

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
                RewriteWhole(path, size);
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
// A file of the largest length the system allows (sparse, on tmpfs: unwatched.sh): the gauge's
// sums do not overflow, so that it stays at 0 % for as long as the first percent takes, with the
// one event for it, and a stop ends the worker as it does for any file.
TEST_F(WorkerTest, AFileOfTheLargestLengthPostsOneEventPerPercentAndStops)
{
    const std::string path = MakeFile("largest", 0);
    std::error_code failed;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(std::numeric_limits<long long>::max()), failed);
    if (failed)
        GTEST_SKIP() << "this file system takes no file of " << std::numeric_limits<long long>::max()
                     << " bytes: " << failed.message();
    SetPath(path);
    ChooseAlgorithm("MD5");
    // A hold of no time after some hundreds of pieces tells that they have been hashed.
    SetWorkerProbe(ProbePoint::BeforeHashingAPiece, 0, 1, 500);
    WorkerEventLog log(Panel());
    Click(Controls().calculate);
    const bool hashing = WaitFor([] { return WorkerProbeReleases(ProbePoint::BeforeHashingAPiece) == 1; }, 60s);
    wxTheApp->ProcessPendingEvents();
    SetWorkerProbe(ProbePoint::BeforeHashingAPiece, 0, 0);
    EXPECT_TRUE(hashing);
    EXPECT_EQ(log.ProgressValues(), std::vector<int>{0});
    EXPECT_EQ(log.events.size(), 1u) << "more events than percents";
    Frame()->Close();
    EXPECT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
    EXPECT_FALSE(log.Finished());
    std::filesystem::remove(path);
}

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
