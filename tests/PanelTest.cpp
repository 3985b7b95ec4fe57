// The whole job through the panel: choosing, calculating, copying, failing, dropping, closing.

#include "tests/Fixture.h"
#ifdef __WXGTK__
#include "tests/GtkUser.h"
#endif

#include "app/MainFrame.h"
#include "panel/DragAndDropFile.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "worker/TestProbe.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <wx/clipbrd.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

namespace
{
using PanelTest = KorvelinTest;

bool IsHexDigest(const wxString& text, std::size_t length)
{
    return text.length() == length && text.find_first_not_of("0123456789ABCDEF") == wxString::npos;
}

#ifdef __WXGTK__
TEST_F(PanelTest, BrowseInTheGtkDialogWritesTheChosenPathAndCancelLeavesIt)
{
    const PanelControls& c = Controls();
    // The folder and file names need no Shift, which keeps the typing simple.
    const std::string folder = TempPath("browse");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string chosen = folder + "/chosen-file.bin";
    ASSERT_EQ(std::system(("head -c 1000 /dev/urandom > '" + chosen + "'").c_str()), 0);
    Calculate(MakeFile("before", 3000), "MD5");
    ASSERT_TRUE(c.copy->IsEnabled());

    {
        AllowRealDialogs realDialog;
        FileDialogTypist typist(chosen);
        Click(c.browse);
    }
    EXPECT_EQ(c.path->GetValue(), chosen);
    EXPECT_EQ(Panel()->GetFilePath(), chosen);
    // The digest on show was of the other file.
    EXPECT_TRUE(c.result->IsEmpty());
    EXPECT_FALSE(c.copy->IsEnabled());
    EXPECT_EQ(c.gauge->GetValue(), 0);

    wxTEST_DIALOG(Click(c.browse), wxExpectModal<wxFileDialog>("/somewhere/else", wxID_CANCEL));
    EXPECT_EQ(c.path->GetValue(), chosen);
    EXPECT_EQ(Panel()->GetFilePath(), chosen);
}
#endif

TEST_F(PanelTest, CalculateShowsTheGaugeMovingAndTheDigestThenAgainAtOnceAndWithSHA1)
{
    const PanelControls& c = Controls();
    const std::string path = MakeFile("big", 96 << 20);
    SetPath(path);

    // A real click of the mouse on Calculate.
    WorkerEventLog log(Panel());
    std::set<int> seen;
    ClickWithMouse(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return !c.calculate->IsEnabled(); }, 5s)) << "the click did not reach Calculate";
    EXPECT_FALSE(c.copy->IsEnabled());
    ASSERT_TRUE(WaitFor(
        [&] {
            seen.insert(c.gauge->GetValue());
            return !c.result->IsEmpty();
        },
        60s));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 100; }))
        << "the gauge never showed progress";
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", path));
    EXPECT_EQ(c.gauge->GetValue(), 100);
    EXPECT_TRUE(c.calculate->IsEnabled());
    EXPECT_TRUE(c.copy->IsEnabled());

    // Again at once: the result box is emptied and both buttons are disabled until it is done.
    ChooseAlgorithm("SHA1");
    Click(c.calculate);
    EXPECT_TRUE(c.result->IsEmpty());
    EXPECT_EQ(c.gauge->GetValue(), 0);
    EXPECT_FALSE(c.calculate->IsEnabled());
    EXPECT_FALSE(c.copy->IsEnabled());
    ASSERT_TRUE(WaitFor([&] { return !c.result->IsEmpty(); }, 60s));
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("SHA1", path));
    EXPECT_TRUE(IsHexDigest(c.result->GetValue(), 40));
    EXPECT_TRUE(c.calculate->IsEnabled() && c.copy->IsEnabled());
}

#ifdef KORVELIN_TEST_PROBES // holds workers at chosen points
// Where painting the gauge takes longer than hashing a piece (Wine paints at once, over a
// millisecond a value), the worker gets ahead of the main thread and its events queue up.
TEST_F(PanelTest, AQueueOfProgressIsShownAsItsNewestValueAndNeverHoldsUpTheDigest)
{
    const PanelControls& c = Controls();
    const std::string path = MakeFile("small", 1 << 20); // 257 pieces: 100 progress events
    SetPath(path);
    WorkerEventLog log(Panel());
    std::vector<int> gaugeBeforeEach;
    log.onEvent = [&](const WorkerEventLog::Record&) { gaugeBeforeEach.push_back(c.gauge->GetValue()); };

    // The main thread leaves the queue alone until the worker has posted everything.
    SetWorkerProbe(ProbePoint::AfterCompletion, 0, 1);
    Click(c.calculate);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (WorkerProbeReleases(ProbePoint::AfterCompletion) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(WorkerProbeReleases(ProbePoint::AfterCompletion), 1);

    wxTheApp->ProcessPendingEvents();
    ASSERT_TRUE(log.Finished());
    EXPECT_EQ(log.ProgressValues().size(), 100u);
    EXPECT_EQ(gaugeBeforeEach, std::vector<int>(101, 0)) << "the gauge was set for each queued event";
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", path));
    EXPECT_EQ(c.gauge->GetValue(), 100);
    // Nothing left over for later: the window keeps showing 100.
    EXPECT_FALSE(WaitFor([&] { return c.gauge->GetValue() != 100; }, std::chrono::milliseconds(3 * GAUGE_INTERVAL_MS)));
}
#endif

TEST_F(PanelTest, CalculateWithNoFileAsksForOneAndOnlyResetsTheGauge)
{
    const PanelControls& c = Controls();
    wxTEST_DIALOG(Click(c.calculate), ExpectMessage("Please select a file!", "No file selected",
                                                    wxOK | wxICON_EXCLAMATION, Panel()));
    EXPECT_TRUE(c.calculate->IsEnabled());
    EXPECT_FALSE(c.copy->IsEnabled());

    // After a finished calculation no user action empties the choice; the panel's own entry
    // for a chosen file does, and the digest of the former file goes with it.
    Calculate(MakeFile("small", 5000), "MD5");
    ASSERT_EQ(c.gauge->GetValue(), 100);
    ASSERT_TRUE(Panel()->ChooseFile(wxEmptyString));
    wxTEST_DIALOG(Click(c.calculate), ExpectMessage("Please select a file!", "No file selected",
                                                    wxOK | wxICON_EXCLAMATION, Panel()));
    EXPECT_EQ(c.gauge->GetValue(), 0);
    EXPECT_TRUE(c.result->IsEmpty());
    EXPECT_TRUE(c.calculate->IsEnabled());
    EXPECT_FALSE(c.copy->IsEnabled());
}

TEST_F(PanelTest, CopyResultPutsExactlyTheShownDigestOnTheClipboard)
{
    const PanelControls& c = Controls();
    Calculate(MakeFile("copied", 12345), "MD5");
    const wxString shown = c.result->GetValue();
    ASSERT_TRUE(IsHexDigest(shown, 32));

    // No icon named: the toolkit shows its information icon. The message comes from the event
    // loop, once the text is on the clipboard.
    bool confirmed = false;
    wxTEST_DIALOG(Click(c.copy); WaitFor([&confirmed] { return confirmed; }, 5s),
                  ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION, nullptr)
                      .Noting(&confirmed));
#ifdef __WXGTK__
    // Another program reads the clipboard while Korvelin keeps serving it.
    EXPECT_EQ(RunCommandWhilePumping("xclip -o -selection clipboard"), shown.ToStdString());
#else
    // Flushed to the system's clipboard, where any program reads it.
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    EXPECT_EQ(data.GetText(), shown);
#endif
}

TEST_F(PanelTest, AFailedCalculationLeavesThePanelUsable)
{
    const PanelControls& c = Controls();
    const std::string folder = TempPath("folder");
    const std::string missing = TempPath("missing");
    const std::string good = MakeFile("good", 70000);

    Calculate(good, "MD5");
    for (const std::string& bad : {folder, missing})
    {
        SCOPED_TRACE(bad);
        // Chosen as a file, then replaced by a folder or removed by another program.
        SetPathThenReplace(bad, [&] {
            if (bad == folder)
            {
                ASSERT_TRUE(std::filesystem::create_directory(folder));
            }
        });
        WorkerEventLog log(Panel());
        if (bad == folder)
        {
            wxTEST_DIALOG(Click(c.calculate); WaitFor([&] { return log.Finished(); }),
                          ExpectMessage("is not a regular file", "Cannot calculate", wxOK | wxICON_EXCLAMATION,
                                        Panel())
                              .Containing());
        }
        else
        {
            Click(c.calculate);
            WaitFor([&] { return log.Finished(); });
            const auto logged = TakeLoggedMessages(); // the toolkit's own message, and no other
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].text.find(missing), wxString::npos);
        }
        EXPECT_EQ(c.gauge->GetValue(), 0);
        EXPECT_TRUE(c.result->IsEmpty());
        EXPECT_TRUE(c.calculate->IsEnabled());
        EXPECT_FALSE(c.copy->IsEnabled());
    }
    Calculate(good, "SHA1");
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("SHA1", good));
}

TEST_F(PanelTest, DropTakesTheFirstNameWhenItIsARegularFile)
{
    const PanelControls& c = Controls();
    const std::string a = MakeFile("a", 10), b = MakeFile("b", 20), d = MakeFile("d", 30);
    const std::string folder = TempPath("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
#ifdef __WXGTK__
    const std::string fifo = TempPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = "/dev/null";
#else
    // Windows has neither FIFOs nor device files that a file manager could drop.
    const std::string fifo = TempPath("no-fifo"), device = TempPath("no-device");
#endif
    auto* target = dynamic_cast<DragAndDropFile*>(Panel()->GetDropTarget());
    ASSERT_NE(target, nullptr) << "the drop target is installed on the panel";

    Calculate(a, "MD5");
    const wxString digest = c.result->GetValue();
    ASSERT_FALSE(digest.empty());
    const struct
    {
        std::vector<std::string> names;
        bool taken;
    } cases[] = {
        {{}, false},
        {{folder, a}, false},
        {{TempPath("no-such-file")}, false},
        {{fifo}, false},
        {{device}, false},
        {{a}, true}, // the same file again: its digest stays
        {{b, folder, d}, true},
        {{a, b, d}, true},
    };
    std::string expected = a;
    for (const auto& drop : cases)
    {
        SCOPED_TRACE(drop.names.empty() ? "no names" : drop.names[0]);
        wxArrayString names;
        for (const std::string& n : drop.names)
            names.Add(n);
        EXPECT_EQ(target->OnDropFiles(10, 10, names), drop.taken);
        const bool sameFile = !drop.taken || drop.names[0] == expected;
        if (drop.taken)
            expected = drop.names[0];
        EXPECT_EQ(c.path->GetValue(), expected);
        EXPECT_EQ(Panel()->GetFilePath(), expected);
        // The digest stays only beside the file that it is of.
        EXPECT_EQ(c.result->GetValue(), sameFile && expected == a ? digest : wxString());
        EXPECT_EQ(c.gauge->GetValue(), sameFile && expected == a ? 100 : 0);
        EXPECT_EQ(c.copy->IsEnabled(), sameFile && expected == a);
    }
}

TEST_F(PanelTest, AFileDroppedDuringACalculationIsTakenButItsDigestIsNotShownForIt)
{
    const PanelControls& c = Controls();
    const std::string first = MakeFile("first", 64 << 20), second = MakeFile("second", 99);
    SetPath(first);
    WorkerEventLog log(Panel());
    log.onEvent = [&](const WorkerEventLog::Record& r) {
        if (r.value < 100 && Panel()->GetFilePath() != second)
            SetPath(second);
    };
    Click(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }, 60s));
    // The worker kept the path that it read at its start...
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back().text, ReferenceDigest("MD5", first));
    // ...and the panel does not show that digest beside the second file: it is idle again.
    EXPECT_EQ(c.path->GetValue(), second);
    EXPECT_TRUE(c.result->IsEmpty());
    EXPECT_EQ(c.gauge->GetValue(), 0);
    EXPECT_FALSE(c.copy->IsEnabled());
    EXPECT_TRUE(c.calculate->IsEnabled());

    // One press calculates the file shown.
    WorkerEventLog again(Panel());
    Click(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return again.Finished(); }, 20s));
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", second));
}

TEST_F(PanelTest, ClosingBeforeAfterAndDuringACalculation)
{
    // Before any calculation.
    CloseFrame();
    EXPECT_TRUE(FrameGone());

    // After one.
    OpenFrame();
    Calculate(MakeFile("done", 100000), "MD5");
    CloseFrame();
    EXPECT_TRUE(FrameGone());

    // During one; a second close request changes nothing. (On GTK the close's wait dispatches
    // nothing, so the second request comes only once the first has been handled; where the stop
    // request dispatches messages, Windows, it can come during the wait.) The stopped worker
    // posts no completion, and nothing appears in the result box.
    OpenFrame();
    SetPath(MakeSparseFile("large", 1LL << 30));
    WorkerEventLog log(Panel());
    bool completionSeen = false;
    bool resultShown = false;
    log.onEvent = [&](const WorkerEventLog::Record& r) { completionSeen = completionSeen || r.value == 100; };
    // Whatever the panel writes into the result box while it exists is seen here.
    Controls().result->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        event.Skip();
        resultShown = resultShown || !event.GetString().empty();
    });
    Click(Controls().calculate);
    ASSERT_TRUE(WaitFor([&] { return !log.events.empty(); }, 20s));
    MainFrame* frame = Frame();
    frame->Close();
    frame->Close();
    EXPECT_TRUE(WaitFor([&] { return FrameGone(); }, 10s));
    EXPECT_FALSE(completionSeen) << "a stopped worker posted a completion";
    EXPECT_FALSE(resultShown) << "the panel showed a stopped worker's result";
}

// Closes at random moments: before the worker runs, while it reads, as it finishes, after.
TEST_F(PanelTest, AHundredClosesAtRandomMomentsNeverHangOrCrash)
{
    const std::string path = MakeFile("stress", 3 << 20);
    std::mt19937 random(20261215);
    CloseFrame();
    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE(i);
        OpenFrame();
        SetPath(path);
        ChooseAlgorithm(i % 2 ? "SHA1" : "MD5");
        Click(Controls().calculate);
        const auto wait = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 12000)(random));
        const auto until = std::chrono::steady_clock::now() + wait;
        WaitFor([until] { return std::chrono::steady_clock::now() >= until; }, 1s);
        Frame()->Close();
        ASSERT_TRUE(WaitFor([this] { return FrameGone(); }, 10s));
    }
}
} // namespace
