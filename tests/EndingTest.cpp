// The end of a calculation and of the window: every worker is waited for, nothing starts once
// the close has begun, the file is let go before the result is shown, and a window whose
// worker is stuck in a read disappears at once.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/CloseDeadline.h"
#include "panel/DragAndDropFile.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "worker/SingleFileThread.h"
#include "worker/TestProbe.h"
#include "worker/WorkerFailure.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#ifdef __WXGTK__
#include <X11/Xlib.h>
#include <dirent.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using EndingTest = KorvelinTest;

#ifdef __WXGTK__
// Whether this process has the file open, as the system sees it.
bool FileIsOpen(const std::string& path)
{
    DIR* fds = opendir("/proc/self/fd");
    bool open = false;
    while (dirent* entry = fds != nullptr ? readdir(fds) : nullptr)
    {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            open = true;
    }
    if (fds != nullptr)
        closedir(fds);
    return open;
}
#else
// Windows refuses to delete a file that is still open: that is what the user would meet.
bool FileIsOpen(const std::string& path)
{
    std::error_code error;
    const bool removed = std::filesystem::remove(path, error);
    if (removed)
        std::ofstream(path) << "put back";
    return !removed;
}
#endif

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
// An older worker that is still in its destructor when the newest one is gone: the close
// must wait for it too, or it would lock a panel that no longer exists.
TEST_F(EndingTest, CloseWaitsForAnOlderWorkerStillOnItsWayOut)
{
    const PanelControls& c = Controls();
    SetPath(MakeFile("first", 20000));
    const std::string second = MakeFile("second", 10);
    SetWorkerProbe(ProbePoint::BeforeDeregistering, 400, 1);
    WorkerEventLog log(Panel());
    bool pressedAgain = false;
    log.onEvent = [&](const WorkerEventLog::Record& r) {
        if (r.value == 100 && !pressedAgain)
        {
            // The first worker is now held on its way out; calculate again at once.
            pressedAgain = true;
            wxTheApp->CallAfter([&] {
                SetPath(second);
                Click(c.calculate);
            });
        }
    };
    Click(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return pressedAgain && log.events.size() >= 2 && log.Finished(); }, 10s));
    ASSERT_EQ(WorkerProbeReleases(ProbePoint::BeforeDeregistering), 0) << "the first worker is not held any more";
    MainFrame* frame = Frame();
    frame->Close();
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
    EXPECT_EQ(WorkerProbeReleases(ProbePoint::BeforeDeregistering), 1)
        << "the window was destroyed while the first worker could still use it";
    SetWorkerProbe(ProbePoint::BeforeDeregistering, 0, 0);
}
#endif

TEST_F(EndingTest, NothingStartsOnceTheCloseHasBegun)
{
    const PanelControls& c = Controls();
    const std::string large = MakeSparseFile("large", 1LL << 30), other = MakeFile("other", 10);
    SetPath(large);
    WorkerEventLog log(Panel());
    Click(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return !log.events.empty(); }));
    Frame()->Close();
    ASSERT_FALSE(FrameGone()) << "the toolkit deletes a closed window only when idle";

    // Commands that arrive while the window goes away: none starts anything, shows a dialog
    // (which would fail this test) or takes a file.
    Click(c.calculate);
    Click(c.browse);
    wxArrayString names;
    names.Add(other);
    EXPECT_FALSE(static_cast<DragAndDropFile*>(Panel()->GetDropTarget())->OnDropFiles(0, 0, names));
    EXPECT_EQ(Panel()->GetFilePath(), large);
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
    // Events already queued by the stopped worker may still come; a second worker would begin
    // its progress anew and post a second completion.
    const std::vector<int> progress = log.ProgressValues();
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(std::count_if(log.events.begin(), log.events.end(), [](const auto& e) { return e.value >= 100; }), 1);
}

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
TEST_F(EndingTest, TheFileIsClosedBeforeTheDigestIsShown)
{
    const std::string path = MakeFile("closed", 50000);
    const std::string expected = ReferenceDigest("MD5", path);
    SetPath(path);
    // Hold the worker after it has announced the result, as a busy machine may.
    SetWorkerProbe(ProbePoint::AfterCompletion, 300, 1);
    WorkerEventLog log(Panel());
    bool checked = false;
    log.onEvent = [&](const WorkerEventLog::Record& r) {
        if (r.value == 100)
        {
            EXPECT_FALSE(FileIsOpen(path)) << "the file is still open when its digest arrives";
            checked = true;
        }
    };
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Controls().result->GetValue(), expected);
    WaitFor([] { return WorkerProbeReleases(ProbePoint::AfterCompletion) == 1; }, 2s);
}
#endif

// Whether the frame's window is on the screen, polled on a thread of its own while the main
// thread is busy in a close: how long after Start() the window went, or -1 while it is shown.
class ScreenWatch
{
public:
    explicit ScreenWatch(wxWindow* frame, std::function<void(long)> onGone = {})
        : m_onGone(std::move(onGone))
    {
#ifdef __WXGTK__
        const Window window = GDK_WINDOW_XID(gtk_widget_get_window(frame->GetHandle()));
#else
        const HWND window = static_cast<HWND>(frame->GetHandle());
#endif
        m_thread = std::thread([this, window] {
#ifdef __WXGTK__
            // A second X client, as the desktop sees the window.
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr)
                return;
            const auto shown = [&] {
                XWindowAttributes attributes;
                return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
            };
#else
            const auto shown = [&] { return ::IsWindowVisible(window) != FALSE; };
#endif
            while (!m_stop)
            {
                if (m_started && m_goneAfterMs < 0 && !shown())
                {
                    m_goneAfterMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - m_startedAt)
                                                          .count());
                    if (m_onGone)
                        m_onGone(m_goneAfterMs);
                }
                std::this_thread::sleep_for(2ms);
            }
#ifdef __WXGTK__
            XCloseDisplay(display);
#endif
        });
    }
    ~ScreenWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    void Start()
    {
        m_startedAt = std::chrono::steady_clock::now();
        m_started = true;
    }
    long GoneAfterMs() const { return m_goneAfterMs; }

private:
    std::function<void(long)> m_onGone;
    std::chrono::steady_clock::time_point m_startedAt;
    std::atomic<bool> m_started{false}, m_stop{false};
    std::atomic<long> m_goneAfterMs{-1};
    std::thread m_thread;
};

// The tests below run with the read shim preloaded, which makes one file's reads slow,
// interrupted or failing, as a disk or a network share can: on GTK the test list preloads it
// and each test sets the fault itself; under Wine windows_faulty_disk.sh preloads it into Wine
// with the fault and the file of one test, which it names in KORVELIN_FAULTY_FILE.
class ShimTest : public KorvelinTest
{
protected:
    void SetUp() override
    {
#ifdef __WXGTK__
        const char* preload = std::getenv("LD_PRELOAD");
        if (preload == nullptr || std::string(preload).find("read_shim") == std::string::npos)
            GTEST_SKIP() << "needs the read shim preloaded";
#else
        if (std::getenv("KORVELIN_FAULTY_FILE") == nullptr)
            GTEST_SKIP() << "needs the read shim preloaded into Wine (windows_faulty_disk.sh)";
#endif
        KorvelinTest::SetUp();
    }
    void TearDown() override
    {
#ifdef __WXGTK__
        unsetenv("KORVELIN_SHIM_PATH");
        unsetenv("KORVELIN_SHIM_MODE");
#endif
        KorvelinTest::TearDown();
    }
    // A file of the given size whose reads fail as the mode says (see read_shim.c). Under Wine
    // the script made it and set the fault; a test that it did not run for is skipped (false).
    bool FaultyFile(const std::string& name, long long size, const std::string& mode, std::string& path)
    {
        const char* given = std::getenv("KORVELIN_FAULTY_FILE");
        if (given != nullptr)
        {
            const char* givenMode = std::getenv("KORVELIN_SHIM_MODE");
            path = given;
            return givenMode != nullptr && givenMode == mode;
        }
#ifdef __WXGTK__
        path = MakeFile(name, size);
        setenv("KORVELIN_SHIM_MODE", mode.c_str(), 1);
        setenv("KORVELIN_SHIM_PATH", path.c_str(), 1);
        return true;
#else
        (void)name;
        (void)size;
        return false;
#endif
    }
    // Starts the calculation and waits until the shim holds the file's second read.
    void CalculateUntilStalled(const std::string& path)
    {
        SetPath(path);
        Click(Controls().calculate);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".stalling"); }));
    }
};

#ifdef __WXGTK__
TEST_F(ShimTest, AnInterruptedReadIsReadAgainAndAFailingOneIsReportedOnce)
{
    // Reads go by blocks of many pieces: three blocks and a bit.
    std::string interrupted, failing;
    ASSERT_TRUE(FaultyFile("interrupted", 3 * READ_BLOCK_SIZE + 5, "eintr@2", interrupted));
    const WorkerEventLog& first = Calculate(interrupted, "SHA1");
    ASSERT_TRUE(first.Finished());
    EXPECT_EQ(first.events.back().text, ReferenceDigest("SHA1", interrupted));
    EXPECT_TRUE(TakeLoggedMessages().empty());

    ASSERT_TRUE(FaultyFile("failing", 3 * READ_BLOCK_SIZE + 5, "eio@2", failing));
    const WorkerEventLog& second = Calculate(failing, "SHA1");
    ASSERT_TRUE(second.Finished());
    EXPECT_EQ(second.events.back().id, ID_WORKER_FAILED);
    EXPECT_EQ(second.events.back().value, static_cast<int>(WorkerFailure::ReportedByToolkit));
    const auto logged = TakeLoggedMessages();
    ASSERT_EQ(logged.size(), 1u) << "one message for the failed read";
    EXPECT_NE(logged[0].text.find("Input/output error"), wxString::npos) << logged[0].text.utf8_str().data();
    EXPECT_TRUE(Controls().calculate->IsEnabled());
    EXPECT_TRUE(Controls().result->IsEmpty());
}
#endif

TEST_F(ShimTest, ClosingWhileAReadIsStuckTakesTheWindowOffTheScreenAtOnce)
{
    // Well within the time that a close waits for its worker.
    constexpr int stallMs = 1500;
    std::string path;
    if (!FaultyFile("stalled", 4 * READ_BLOCK_SIZE, "stall:" + std::to_string(stallMs) + "@2", path))
        GTEST_SKIP() << "another fault was set";
    CalculateUntilStalled(path);

    ScreenWatch watch(Frame());
    const auto closeAt = std::chrono::steady_clock::now();
    watch.Start();
    Frame()->Close();
    const auto closeTook =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeAt).count();
    const long unmappedMs = watch.GoneAfterMs();
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 10s));

    std::printf("close request handled in %lld ms; the window was off the screen after %ld ms\n",
                static_cast<long long>(closeTook), unmappedMs);
    ASSERT_GE(unmappedMs, 0) << "the window stayed on the screen for the whole close";
    EXPECT_LT(unmappedMs, closeTook) << "the window went only when the close was over";
    EXPECT_GT(closeTook, stallMs / 2) << "the close did not wait for the stuck worker";
}

// A share that gives up while the close waits: the read fails after the worker was asked to
// stop, and nobody is told, since there is no window left to tell it in.
TEST_F(ShimTest, AReadThatFailsAfterTheCloseIsNotReported)
{
    std::string path;
    if (!FaultyFile("given-up", 4 * READ_BLOCK_SIZE, "stall-eio:1000@2", path))
        GTEST_SKIP() << "another fault was set";
    CalculateUntilStalled(path);
    WorkerEventLog log(Panel());
    Frame()->Close();
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 10s));
    // The close waited for the worker, which has met the failure by now.
    EXPECT_TRUE(TakeLoggedMessages().empty()) << "the failed read was reported after the close";
    for (const auto& event : log.events)
        EXPECT_NE(event.id, ID_WORKER_FAILED);
}

#ifdef __WXGTK__
// The same for an open that hangs and then fails (a share that gave up before it answered): the
// failure comes after the close and is not reported, neither in a box nor in the log.
TEST_F(ShimTest, AnOpenThatFailsAfterTheCloseIsNotReported)
{
    std::string path;
    ASSERT_TRUE(FaultyFile("not-opened", READ_BLOCK_SIZE, "open-stall-eio:1500", path));
    SetPath(path);
    WorkerEventLog log(Panel());
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".opening"); }));
    Frame()->Close();
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 10s));
    // The close waited for the worker, whose open has failed by now; what a thread logs reaches
    // the log target when the main thread flushes the log.
    wxLog::FlushActive();
    EXPECT_TRUE(TakeLoggedMessages().empty()) << "the failed open was reported after the close";
    EXPECT_TRUE(log.events.empty());
}
#endif

// Run by stuck_read.sh, which watches from outside: a read that never returns (a share whose
// server has gone) and a close. The window goes at once; the process ends by itself soon after,
// with exit code 0, without waiting for the read. Writes KORVELIN_REPORT.closing just before
// the close, and KORVELIN_REPORT.gone with the milliseconds after which the window was off the
// screen; the test itself never ends.
TEST_F(ShimTest, DISABLED_ClosingDuringAReadThatNeverReturnsEndsTheProgram)
{
    const char* report = std::getenv("KORVELIN_REPORT");
    ASSERT_NE(report, nullptr);
#ifdef KORVELIN_TEST_PROBES
    // The end of the process is what this test is about: exit code 0, as Korvelin's own.
    CloseDeadline::SetExitCode(0);
#endif
    std::string path;
    ASSERT_TRUE(FaultyFile("never", 4 * READ_BLOCK_SIZE, "stall:3600000@2", path));
    CalculateUntilStalled(path);

    const std::string gone = std::string(report) + ".gone";
    ScreenWatch watch(Frame(), [gone](long ms) { std::ofstream(gone) << ms << "\n"; });
    std::ofstream(std::string(report) + ".closing").close();
    watch.Start();
    Frame()->Close();
    ADD_FAILURE() << "the close returned while the read still hangs";
    WaitFor([this] { return FrameGone(); }, 60s);
    ADD_FAILURE() << "the process outlived the close";
}

#ifdef __WXGTK__
class CopyTest : public EndingTest
{
protected:
    // The SHA-1 digest of a small file, calculated and on show.
    wxString DigestToCopy()
    {
        Calculate(MakeFile("copied", 7777), "SHA1");
        return Controls().result->GetValue();
    }

    // Runs the action once, from the event loop, after the time; sets done when it has.
    static std::unique_ptr<wxTimer> During(int milliseconds, std::function<void()> action, bool* done)
    {
        auto* timer = new wxTimer;
        timer->Bind(wxEVT_TIMER, [timer, action, done](wxTimerEvent&) {
            action();
            *done = true;
            timer->Stop();
        });
        timer->StartOnce(milliseconds);
        return std::unique_ptr<wxTimer>(timer);
    }
};

// Run by clipboard_after_exit.sh with a clipboard manager on the display: copies a digest,
// writes it into KORVELIN_COPIED and ends the program, so that the script can read the
// clipboard once this process is gone.
TEST_F(CopyTest, DISABLED_CopyResultThenExit)
{
    const char* copied = std::getenv("KORVELIN_COPIED");
    ASSERT_NE(copied, nullptr);
    const wxString digest = DigestToCopy();
    ASSERT_EQ(digest.length(), 40u);
    // Confirmed once the manager has answered.
    bool confirmed = false;
    wxTEST_DIALOG(Click(Controls().copy); WaitFor([&] { return confirmed; }, 5s),
                  ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION, nullptr)
                      .Noting(&confirmed));
    std::ofstream(copied) << digest.ToStdString();
}

// Run by clipboard_after_exit.sh as the test above, with the digest copied from the result box
// with the keyboard instead: GTK's own clipboard holds it then, not Copy Result's.
TEST_F(CopyTest, DISABLED_CopyWithTheKeyboardThenExit)
{
    const char* copied = std::getenv("KORVELIN_COPIED");
    ASSERT_NE(copied, nullptr);
    const wxString digest = DigestToCopy();
    ASSERT_EQ(digest.length(), 40u);
    ASSERT_TRUE(FocusWithPointer(Frame(), Controls().result)) << "the result box has not got the focus";
    wxUIActionSimulator keys;
    keys.Char('a', wxMOD_CONTROL);
    keys.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return OwnClipboardText() == digest; }, 5s)) << "the clipboard holds " << OwnClipboardText();
    std::ofstream(copied) << digest.ToStdString();
}

// Run by clipboard_after_exit.sh with a clipboard manager that takes 500 ms to save the text.
// The window takes events during the hand-over: a second click during it is part of the same
// copy (one confirmation, as for one copy of one digest), and a close during it waits for the
// text to be safe, shows no confirmation for a window that is gone, and lets the program exit.
TEST_F(CopyTest, DISABLED_CopyTwiceThenCloseDuringASlowHandOver)
{
    const char* copied = std::getenv("KORVELIN_COPIED");
    ASSERT_NE(copied, nullptr);
    const wxString digest = DigestToCopy();
    ASSERT_EQ(digest.length(), 40u);

    bool clickedAgain = false;
    {
        const auto timer = During(100, [this] { Click(Controls().copy); }, &clickedAgain);
        bool confirmed = false;
        wxTEST_DIALOG(Click(Controls().copy); WaitFor([&] { return confirmed; }, 5s); PumpEvents(),
                      ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION,
                                    nullptr)
                          .Noting(&confirmed));
    }
    EXPECT_TRUE(clickedAgain) << "the second click did not come during the hand-over";
    std::ofstream(copied) << digest.ToStdString();

    bool closed = false;
    {
        const auto timer = During(100, [this] { Frame()->Close(); }, &closed);
        Click(Controls().copy); // any message box now fails the test as unexpected
        WaitFor([&] { return closed; }, 5s);
    }
    EXPECT_TRUE(closed) << "the close did not come during the hand-over";
    EXPECT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
}

// Run by clipboard_after_exit.sh with a clipboard manager that takes 500 ms to save the text:
// a new digest is calculated and copied during the hand-over of the one before. It is copied
// once that hand-over is over, and the one confirmation comes after it: the clipboard holds
// the digest that the confirmation stands for.
TEST_F(CopyTest, DISABLED_ANewDigestCopiedDuringAHandOverIsCopiedAfterIt)
{
    const char* copied = std::getenv("KORVELIN_COPIED");
    ASSERT_NE(copied, nullptr);
    const wxString first = DigestToCopy();
    const std::string other = MakeFile("other", 8888);
    wxString second;
    bool copiedAgain = false;
    bool confirmed = false;
    {
        const auto timer = During(100, [&] {
            Calculate(other, "SHA1");
            second = Controls().result->GetValue();
            Click(Controls().copy);
        }, &copiedAgain);
        wxTEST_DIALOG(Click(Controls().copy); WaitFor([&] { return confirmed; }, 5s); PumpEvents(),
                      ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION,
                                    nullptr)
                          .Noting(&confirmed));
    }
    ASSERT_TRUE(copiedAgain) << "the second copy did not come during the hand-over";
    ASSERT_EQ(second.length(), 40u);
    EXPECT_NE(second, first);
    EXPECT_EQ(RunCommandWhilePumping("xclip -o -selection clipboard"), second.ToStdString());
    std::ofstream(copied) << second.ToStdString();
}
#endif
} // namespace
