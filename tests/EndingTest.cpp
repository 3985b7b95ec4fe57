// The end of a calculation and of the window: every worker is waited for, nothing starts once
// the close has begun, the file is let go before the result is shown, and a window whose
// worker is stuck in a read disappears at once.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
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

#ifdef __WXGTK__
#include <X11/Xlib.h>
#include <dirent.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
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

#ifdef __WXGTK__
// The tests below run with the read shim preloaded (see the test list): it makes one file's
// reads slow, interrupted or failing, as a disk or a network share can.
class ShimTest : public KorvelinTest
{
protected:
    void SetUp() override
    {
        if (std::getenv("LD_PRELOAD") == nullptr || std::string(std::getenv("LD_PRELOAD")).find("read_shim") ==
                                                        std::string::npos)
            GTEST_SKIP() << "needs the read shim preloaded";
        KorvelinTest::SetUp();
    }
    void TearDown() override
    {
        unsetenv("KORVELIN_SHIM_PATH");
        unsetenv("KORVELIN_SHIM_MODE");
        KorvelinTest::TearDown();
    }
    static void Fault(const std::string& path, const std::string& mode)
    {
        setenv("KORVELIN_SHIM_MODE", mode.c_str(), 1);
        setenv("KORVELIN_SHIM_PATH", path.c_str(), 1);
    }
};

TEST_F(ShimTest, AnInterruptedReadIsReadAgainAndAFailingOneIsReportedOnce)
{
    // Reads go by blocks of many pieces: three blocks and a bit.
    const std::string interrupted = MakeFile("interrupted", 3 * READ_BLOCK_SIZE + 5);
    Fault(interrupted, "eintr@2");
    const WorkerEventLog& first = Calculate(interrupted, "SHA1");
    ASSERT_TRUE(first.Finished());
    EXPECT_EQ(first.events.back().text, ReferenceDigest("SHA1", interrupted));
    EXPECT_TRUE(TakeLoggedMessages().empty());

    const std::string failing = MakeFile("failing", 3 * READ_BLOCK_SIZE + 5);
    Fault(failing, "eio@2");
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

TEST_F(ShimTest, ClosingWhileAReadIsStuckTakesTheWindowOffTheScreenAtOnce)
{
    const std::string path = MakeFile("stalled", 4 * READ_BLOCK_SIZE);
    constexpr int stallMs = 3000;
    Fault(path, "stall:" + std::to_string(stallMs) + "@2");
    SetPath(path);
    Click(Controls().calculate);
    // The shim marks the read that it holds.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path + ".stalling"); }));
    // The worker is now in its stalled second read.

    // A second X client watches the window on the server while this thread is in the close.
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(Frame()->GetHandle()));
    std::atomic<bool> closing{false}, stop{false};
    std::atomic<long> unmappedAfterMs{-1};
    std::chrono::steady_clock::time_point closeAt;
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        while (!stop)
        {
            XWindowAttributes attributes;
            if (closing && XGetWindowAttributes(display, xid, &attributes) &&
                attributes.map_state != IsViewable && unmappedAfterMs < 0)
            {
                unmappedAfterMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - closeAt)
                                                        .count());
            }
            std::this_thread::sleep_for(2ms);
        }
        XCloseDisplay(display);
    });
    closeAt = std::chrono::steady_clock::now();
    closing = true;
    Frame()->Close();
    const auto closeTook =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeAt).count();
    const long unmappedMs = unmappedAfterMs;
    ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 10s));
    stop = true;
    watcher.join();

    std::printf("close request handled in %lld ms; the window was off the screen after %ld ms\n",
                static_cast<long long>(closeTook), unmappedMs);
    ASSERT_GE(unmappedMs, 0) << "the window stayed on the screen for the whole close";
    EXPECT_LT(unmappedMs, closeTook) << "the window went only when the close was over";
    EXPECT_GT(closeTook, stallMs / 2) << "the close did not wait for the stuck worker";
}

class CopyTest : public EndingTest
{
protected:
    // The SHA-1 digest of a small file, calculated and on show.
    wxString DigestToCopy()
    {
        Calculate(MakeFile("copied", 7777), "SHA1");
        return Controls().result->GetValue();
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
    wxTEST_DIALOG(Click(Controls().copy), ExpectMessage("Copy Success!", "Copy to clipboard",
                                                        wxOK | wxCENTRE | wxICON_INFORMATION, nullptr));
    std::ofstream(copied) << digest.ToStdString();
}

// Run by clipboard_after_exit.sh with a clipboard manager that takes 500 ms to save the text.
// The hand-over runs a nested event loop: a second click during it is part of the same copy
// (one confirmation, as for one copy of one digest), and a close during it waits for the text
// to be safe, shows no confirmation for a window that is gone, and lets the program exit.
TEST_F(CopyTest, DISABLED_CopyTwiceThenCloseDuringASlowHandOver)
{
    const char* copied = std::getenv("KORVELIN_COPIED");
    ASSERT_NE(copied, nullptr);
    const wxString digest = DigestToCopy();
    ASSERT_EQ(digest.length(), 40u);

    const auto during = [](int milliseconds, std::function<void()> action, bool* done) {
        auto* timer = new wxTimer;
        timer->Bind(wxEVT_TIMER, [timer, action, done](wxTimerEvent&) {
            action();
            *done = true;
            timer->Stop();
        });
        timer->StartOnce(milliseconds);
        return std::unique_ptr<wxTimer>(timer);
    };
    bool clickedAgain = false;
    {
        const auto timer = during(100, [this] { Click(Controls().copy); }, &clickedAgain);
        wxTEST_DIALOG(Click(Controls().copy), ExpectMessage("Copy Success!", "Copy to clipboard",
                                                            wxOK | wxCENTRE | wxICON_INFORMATION, nullptr));
    }
    EXPECT_TRUE(clickedAgain) << "the second click did not come during the hand-over";
    std::ofstream(copied) << digest.ToStdString();

    bool closed = false;
    {
        const auto timer = during(100, [this] { Frame()->Close(); }, &closed);
        Click(Controls().copy); // any message box now fails the test as unexpected
    }
    EXPECT_TRUE(closed) << "the close did not come during the hand-over";
    EXPECT_TRUE(WaitFor([this] { return FrameGone(); }, 5s));
}
#endif
} // namespace
