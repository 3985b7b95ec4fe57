/*
 * Drives the program's real main window from tests. A test application stores log records and
 * answers modal dialogs that no test expects, failing the running test. Around each test the
 * fixture makes a temporary folder, opens a window and finds the panel's controls by position;
 * afterwards it drops the event log, closes the window, deletes the folder and fails on warnings
 * or errors still stored. Input arrives as file drops, synthetic events or real mouse clicks, and
 * waiting goes through WaitFor so that worker events keep being delivered. File makers and a
 * separate digest implementation supply test data and expected values.
 */
#include "tests/Fixture.h"

#include "app/Language.h"
#include "app/MainFrame.h"
#include "panel/CloseDeadline.h"
#include "panel/DragAndDropFile.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifdef __WXMSW__
#include <windows.h>
#include <wincrypt.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{
// Guards g_logged, which DoLogRecord fills and TakeLoggedMessages empties.
std::mutex g_logMutex;
std::vector<LoggedMessage> g_logged;
// Counts the living AllowRealDialogs objects. A count lets them nest: with two alive, the end of
// the inner one leaves 1 and dialogs are still shown.
int g_realDialogsAllowed = 0;

// Replaces the toolkit's message boxes for logged errors, which would wait for a user.
class CapturingLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Printed at once as well as stored, so the text can be seen even when the test stops
        // before taking it.
        std::fprintf(stderr, "[log %lu] %s\n", static_cast<unsigned long>(level), msg.utf8_str().data());
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_logged.push_back({level, msg});
    }
};

// The last line of defence: a modal dialog that no test expects fails that test and is
// answered at once, so that nothing ever waits for a user who is not there. Hooks registered
// later (wxTEST_DIALOG) are asked first.
class RefuseUnexpectedDialogs : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        // wxID_NONE lets the toolkit show the dialog; another value becomes the result of
        // ShowModal without anything appearing.
        if (g_realDialogsAllowed > 0)
            return wxID_NONE;
        wxString what = dialog->GetTitle();
        // For a message box the failure names the text too, since the title alone rarely tells
        // which message it was.
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
            what = message->GetCaption() + ": " + message->GetMessage();
        ADD_FAILURE() << "unexpected modal dialog: " << what.utf8_str().data();
        return wxID_CANCEL;
    }
};

// The application object of the test run. Its log target and dialog hook go in during OnInit,
// before a test can open a window, and its assertion handler replaces the toolkit's assertion
// dialog with a test failure, after which the code goes on.
class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        SetUpLanguage();
        wxLog::SetActiveTarget(new CapturingLog);
        // Records up to wxLOG_Info pass; debug and trace output is dropped.
        wxLog::SetLogLevel(wxLOG_Info);
        m_dialogs.Register();
        return true;
    }

    wxLayoutDirection GetLayoutDirection() const override { return LanguageDirection(); }

    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override
    {
        ADD_FAILURE() << "toolkit assertion at " << wxString(file).utf8_str().data() << ":" << line << " in "
                      << wxString(func).utf8_str().data() << ": " << wxString(cond).utf8_str().data() << " "
                      << wxString(msg).utf8_str().data();
    }

private:
    RefuseUnexpectedDialogs m_dialogs;
};

// Gives the child at the index as a T, or null when there are too few children or the child is of
// another class. The list is walked from its start.
template <typename T>
T* ChildAs(const wxWindowList& children, std::size_t index)
{
    if (index >= children.size())
        return nullptr;
    auto it = children.begin();
    std::advance(it, index);
    return dynamic_cast<T*>(*it);
}

// Relies on the order in which the panel creates its children: inserting or moving a control there
// shifts the indexes after it, and a control whose class no longer fits comes back as null.
PanelControls FindControls(SingleFilePanel* panel)
{
    const wxWindowList& c = panel->GetChildren();
    PanelControls controls;
    controls.typeLabel = ChildAs<wxStaticText>(c, 0);
    controls.hashType = ChildAs<wxComboBox>(c, 1);
    controls.pathLabel = ChildAs<wxStaticText>(c, 2);
    controls.path = ChildAs<wxTextCtrl>(c, 3);
    controls.browse = ChildAs<wxButton>(c, 4);
    controls.resultLabel = ChildAs<wxStaticText>(c, 5);
    controls.result = ChildAs<wxTextCtrl>(c, 6);
    controls.copy = ChildAs<wxButton>(c, 7);
    controls.progressLabel = ChildAs<wxStaticText>(c, 8);
    controls.gauge = ChildAs<wxGauge>(c, 9);
    controls.calculate = ChildAs<wxButton>(c, 10);
    controls.notice = ChildAs<wxStaticText>(c, 11);
    controls.home = ChildAs<wxHyperlinkCtrl>(c, 12);
    controls.donate = ChildAs<wxHyperlinkCtrl>(c, 13);
    return controls;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

std::vector<LoggedMessage> TakeLoggedMessages()
{
    // Flushing delivers records that other threads have buffered. It has to come before the lock,
    // because delivery runs DoLogRecord, which takes the same non-recursive mutex.
    wxLog::FlushActive();
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<LoggedMessage> taken;
    taken.swap(g_logged);
    return taken;
}

AllowRealDialogs::AllowRealDialogs()
{
    ++g_realDialogsAllowed;
}

AllowRealDialogs::~AllowRealDialogs()
{
    --g_realDialogsAllowed;
}

WorkerEventLog::WorkerEventLog(SingleFilePanel* panel)
{
    // Bound handlers run before the panel's event table; OnThread skips the event on to it.
    panel->Bind(wxEVT_THREAD, &WorkerEventLog::OnThread, this);
}

void WorkerEventLog::OnThread(wxThreadEvent& event)
{
    // Without Skip the event would end here and the panel would not handle it.
    event.Skip();
    events.push_back({event.GetId(), event.GetInt(), event.GetString()});
    if (onEvent)
        onEvent(events.back());
}

bool WorkerEventLog::Finished() const
{
    // Looks at the last event only: after progress values 40 and 100 the run is finished, after 40
    // alone it is not, and a failure event ends it whatever its value.
    return !events.empty() && (events.back().id == ID_WORKER_FAILED || events.back().value >= 100);
}

std::vector<int> WorkerEventLog::ProgressValues() const
{
    std::vector<int> values;
    // Leaves out failures and values from 100 up, which mark completion: 10, 60, 100 gives 10, 60.
    for (const Record& r : events)
        if (r.id == ID_WORKER_EVENT && r.value < 100)
            values.push_back(r.value);
    return values;
}

void KorvelinTest::SetUp()
{
    // Drops what was logged before this test, so that TearDown does not blame it for another's
    // messages.
    TakeLoggedMessages();
    // A folder of this test's own, under the system's folder for temporary files.
    static unsigned counter = 0;
    // create_directory returns false when the folder already exists, for example left by an
    // earlier process with the same id; the counter then moves on to the next name.
    const auto base = std::filesystem::temp_directory_path();
    std::filesystem::path folder;
    do
        folder = base / ("korvelin-test-" + std::to_string(wxGetProcessId()) + "-" + std::to_string(++counter));
    while (!std::filesystem::create_directory(folder));
    m_tempDir = folder.generic_string();

    OpenFrame();
}

void KorvelinTest::OpenFrame()
{
    // m_frame is a weak reference that becomes null when the window is destroyed, so this holds
    // again after CloseFrame has succeeded.
    ASSERT_FALSE(m_frame) << "the previous window is still open";
    auto* frame = new MainFrame("Korvelin");
    m_frame = frame;
#ifdef KORVELIN_TEST_PROBES
    // The process goes on after the window: the close's clock stops once the window is gone.
    frame->Bind(wxEVT_DESTROY, [frame](wxWindowDestroyEvent& event) {
        // Destroy events of child windows also travel up to the frame, and only the frame's own
        // means that the window is gone.
        if (event.GetEventObject() == frame)
            CloseDeadline::Stop();
        event.Skip();
    });
#endif
    frame->Show(true);
    m_panel = dynamic_cast<SingleFilePanel*>(frame->GetChildren().GetFirst()->GetData());
    ASSERT_NE(m_panel, nullptr);
    m_controls = FindControls(m_panel);
    // The last control sits at index 13, so finding it proves that the panel has at least fourteen
    // children.
    ASSERT_NE(m_controls.donate, nullptr) << "the panel does not have its fourteen controls in order";
    ASSERT_TRUE(WaitFor([frame] { return frame->IsShownOnScreen(); }));
}

void KorvelinTest::TearDown()
{
    // The log goes first, which unbinds it from the panel while that still exists. The messages
    // are examined last, so that those logged while the window closes count as well.
    m_log.reset();
    if (m_frame)
        CloseFrame();
    if (!m_tempDir.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_tempDir, ignored);
    }
    // Lower levels are more severe: fatal errors, errors and warnings fail the test, while plain
    // and informational messages pass.
    for (const LoggedMessage& m : TakeLoggedMessages())
        if (m.level <= wxLOG_Warning)
            ADD_FAILURE() << "a message was logged that the test did not take: " << m.text.utf8_str().data();
}

void KorvelinTest::Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // Handled synchronously: the button's handlers have run by the time this returns.
    button->ProcessWindowEvent(click);
}

wxRect PlacedOnScreen(wxWindow* control)
{
#ifdef __WXGTK__
    GtkWidget* widget = control->GetHandle();
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, originX = 0, originY = 0;
    // The widget's offset within its top-level window is added to that window's origin on the
    // screen: origin (100, 50) and offset (20, 30) give (120, 80).
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    return wxRect(originX + x, originY + y, gtk_widget_get_allocated_width(widget),
                  gtk_widget_get_allocated_height(widget));
#else
    RECT r;
    ::GetWindowRect(static_cast<HWND>(control->GetHandle()), &r);
    // RECT excludes its right and bottom edges, whereas this wxRect constructor includes both
    // corner points. Left 10 and right 110 become 10 to 109, a width of 100.
    return wxRect(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
#endif
}


void KorvelinTest::ClickWithMouse(wxWindow* window)
{
    wxUIActionSimulator mouse;
    const wxRect rect = PlacedOnScreen(window);
    // Aims at the middle: a control at (100, 50) sized 80 by 20 is clicked at (140, 60).
    mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    // The pointer's arrival has to be seen before the press, or the press may be taken as
    // the end of a drag that started elsewhere.
    WaitFor([rect] { return rect.Contains(wxGetMousePosition()); }, 2s);
    PumpEvents();
    mouse.MouseClick();
}

void KorvelinTest::SetPath(const wxString& path)
{
    // Goes through the panel's own drop target, so the path takes the same route as a user's drop.
    // A refused drop is a test failure.
    auto* target = dynamic_cast<DragAndDropFile*>(m_panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString names;
    names.Add(path);
    ASSERT_TRUE(target->OnDropFiles(0, 0, names)) << "the drop of " << path.utf8_str().data() << " was refused";
}

void KorvelinTest::SetPathThenReplace(const std::string& path, const std::function<void()>& replace)
{
    {
        // The inner block closes the file before it is dropped and removed; Windows would not let
        // an open one be deleted this way.
        std::ofstream placeholder(path, std::ios::binary);
        placeholder << "chosen while it was a file";
    }
    SetPath(path);
    ASSERT_EQ(std::remove(path.c_str()), 0) << path;
    if (replace)
        replace();
}

void KorvelinTest::ChooseAlgorithm(const wxString& name)
{
    // As the list does when the user picks an entry.
    ASSERT_TRUE(m_controls.hashType->SetStringSelection(name));
    // SetStringSelection changes the selection without sending an event, so the handlers learn of
    // the choice only from this one.
    wxCommandEvent picked(wxEVT_COMBOBOX, m_controls.hashType->GetId());
    picked.SetEventObject(m_controls.hashType);
    picked.SetInt(m_controls.hashType->GetSelection());
    picked.SetString(name);
    m_controls.hashType->ProcessWindowEvent(picked);
}

WorkerEventLog& KorvelinTest::Calculate(const wxString& path, const wxString& algorithm)
{
    SetPath(path);
    ChooseAlgorithm(algorithm);
    // Bound before the click, so that even the first worker event is recorded. The new log
    // replaces the one of an earlier call, which makes a reference returned by that call invalid.
    m_log = std::make_unique<WorkerEventLog>(m_panel);
    Click(m_controls.calculate);
    WorkerEventLog* log = m_log.get();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the caller gets the events recorded so far.
    EXPECT_TRUE(WaitFor([log] { return log->Finished(); }, 120s)) << "the worker did not finish";
    return *m_log;
}

void KorvelinTest::CloseFrame()
{
    MainFrame* frame = m_frame;
    if (frame == nullptr)
        return;
    frame->Close();
    // The toolkit deletes a closed frame later, from the event loop, so the loop has to run until
    // the weak reference is null. A vetoed close shows up here as a timeout.
    EXPECT_TRUE(WaitFor([this] { return !m_frame; }, 10s)) << "the window was not destroyed";
}

std::string KorvelinTest::TempPath(const std::string& name) const
{
    return m_tempDir + "/" + name;
}

std::string KorvelinTest::MakeFile(const std::string& name, long long size) const
{
    const std::string path = TempPath(name);
    m_lastMade = std::chrono::steady_clock::now();
    std::ofstream out(path, std::ios::binary);
    // The generator is seeded from the size alone, so files of equal size have equal contents in
    // every run, whatever their names.
    unsigned int state = 12345u + static_cast<unsigned int>(size);
    std::vector<char> block(65536);
    for (long long written = 0; written < size;)
    {
        for (char& c : block)
        {
            state = state * 1103515245u + 12345u;
            // Takes the top byte, as the low bits of such a generator repeat after short periods.
            c = static_cast<char>(state >> 24);
        }
        // The last block is cut to fit: 70000 bytes are written as 65536 and then 4464. A size of
        // 0 skips the loop and leaves an empty file.
        const long long n = std::min<long long>(size - written, static_cast<long long>(block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    return path;
}

void KorvelinTest::WaitUntilSettled() const
{
    // Adds 100 ms to the 2 s step as a margin.
    const auto settled = m_lastMade + 2100ms;
    WaitFor([&] { return std::chrono::steady_clock::now() >= settled; }, 5s);
}

std::string KorvelinTest::MakeSparseFile(const std::string& name, long long size, const std::string& tail) const
{
    const std::string path = TempPath(name);
    m_lastMade = std::chrono::steady_clock::now();
    {
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
    }
    // Growing a file by setting its length leaves a hole: no bytes are written.
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), error);
    EXPECT_FALSE(error) << path << ": " << error.message();
    // Opening with in and out keeps the length just set; out alone would truncate the file.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // The tail overwrites the end instead of extending it: with size 1000 and a tail of 3 bytes,
    // writing starts at 997 and the length stays 1000. The size must be at least the tail's
    // length.
    out.seekp(size - static_cast<long long>(tail.size()));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

#ifdef __WXGTK__
wxWindow* FocusedControl(wxWindow* frame)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
    if (focus == nullptr)
        return nullptr;
    for (wxWindow* child : frame->GetChildren().GetFirst()->GetData()->GetChildren())
    {
        GtkWidget* widget = child->GetHandle();
        // The focus may lie on a widget inside the control, so ancestors count too and the panel's
        // direct child is returned.
        if (widget == focus || gtk_widget_is_ancestor(focus, widget))
            return child;
    }
    return nullptr;
}
#else
wxWindow* FocusedControl(wxWindow* frame)
{
    wxWindow* focus = wxWindow::FindFocus();
    // IsDescendant asks whether the focused window lies inside this child.
    for (wxWindow* child : frame->GetChildren().GetFirst()->GetData()->GetChildren())
        if (focus != nullptr && (focus == child || child->IsDescendant(focus)))
            return child;
    return nullptr;
}
#endif

bool FocusWithPointer(wxTopLevelWindow* frame, wxWindow* control)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(5, 5));
    // The window has to be active first, since a control gets the keyboard only within the active
    // window.
    if (!WaitFor([frame] { return frame->IsActive(); }, 3s))
        return false;
    control->SetFocus();
    return WaitFor([&] { return FocusedControl(frame) == control; }, 3s);
}

wxString OwnClipboardText()
{
    wxTextDataObject data;
    // An empty result means either that the clipboard could not be opened or that it holds no
    // text.
    if (!wxTheClipboard->Open())
        return {};
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return data.GetText();
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    std::size_t n;
    // Reads until the command closes its output, then pclose waits for it to exit. The exit status
    // is not passed on, nor is standard error captured.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string RunCommandWhilePumping(const std::string& command, std::chrono::milliseconds timeout)
{
    // Both are shared with the thread, because after a timeout it is detached and may still write
    // to them when this function has returned.
    auto output = std::make_shared<std::string>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread runner([command, output, done] {
        *output = RunCommand(command);
        *done = true;
    });
    // The flag is set after the output is stored, so once it reads true the text is complete.
    const bool finished = WaitFor([&done] { return done->load(); }, timeout);
    if (!finished)
    {
        runner.detach();
        ADD_FAILURE() << "'" << command << "' did not finish";
        return {};
    }
    runner.join();
    return *output;
}

#ifdef __WXMSW__
// The system's own implementation (CryptoAPI), which shares no code with Crypto++.
std::string ReferenceDigest(const std::string& algorithm, const std::string& path)
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    std::string digest;
    // CRYPT_VERIFYCONTEXT asks for a provider without a stored key container, which hashing does
    // not need. A name other than "MD5" selects SHA-1.
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
        CryptCreateHash(provider, algorithm == "MD5" ? CALG_MD5 : CALG_SHA1, 0, 0, &hash))
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        // A short final read sets the stream's fail state but still delivers bytes, hence the
        // check of gcount. For 1.5 MiB the first pass hashes 1 MiB and the second the remaining
        // half.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            CryptHashData(hash, reinterpret_cast<const BYTE*>(block.data()), static_cast<DWORD>(in.gcount()), 0);
        // Large enough for SHA-1's 20 bytes; for MD5 the call sets length to 16.
        BYTE value[20];
        DWORD length = sizeof value;
        if (CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0))
        {
            for (DWORD i = 0; i < length; ++i)
            {
                char hex[3];
                // Two digits and the terminator fill the three characters: the byte 10 becomes
                // "0A".
                std::snprintf(hex, sizeof hex, "%02X", value[i]);
                digest += hex;
            }
        }
    }
    if (hash != 0)
        CryptDestroyHash(hash);
    if (provider != 0)
        CryptReleaseContext(provider, 0);
    return digest;
}
#else
// What md5sum or sha1sum print.
std::string ReferenceDigest(const std::string& algorithm, const std::string& path)
{
    const std::string tool = algorithm == "MD5" ? "md5sum" : "sha1sum";
    std::string line = RunCommand(tool + " '" + path + "'");
    // The tools print the digest, then a space and the file name, so the text up to the first
    // space is kept.
    std::string digest = line.substr(0, line.find(' '));
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
    return digest;
}
#endif
