#pragma once

// The shared test fixture: one application object for the whole run, a fresh main window per
// test, and helpers that run the real event loop until a condition holds.

#include "tests/EventLoop.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

// Dialog expectations that are not met fail the running test instead of asserting.
class GTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainFrame;
class SingleFilePanel;
class wxButton;
class wxComboBox;
class wxGauge;
class wxHyperlinkCtrl;
class wxStaticText;
class wxTextCtrl;
class wxThreadEvent;

class GTestModalHook : public wxTestingModalHook
{
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_str().data(); }
};

// A message box with exactly this text (or, with Containing(), text that contains it), caption,
// button and icon style and parent (nullptr: none); answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage>
{
public:
    ExpectMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent)
        : m_message(message), m_caption(caption), m_style(style), m_parent(parent)
    {
        m_description = "message box \"" + message + "\"";
    }

    ExpectMessage Containing() const
    {
        ExpectMessage e(*this);
        e.m_exact = false;
        return e;
    }

    // Sets the flag once the message has been shown: for a message that comes later, from the
    // event loop, which the test then waits for.
    ExpectMessage Noting(bool* shown) const
    {
        ExpectMessage e(*this);
        e.m_shown = shown;
        return e;
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        if (m_exact)
        {
            EXPECT_EQ(dialog->GetMessage(), m_message);
        }
        else
        {
            EXPECT_NE(dialog->GetMessage().find(m_message), wxString::npos) << dialog->GetMessage().utf8_str().data();
        }
        EXPECT_EQ(dialog->GetCaption(), m_caption);
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK | wxCENTRE), m_style);
        // A modal dialog is parented to the top-level window of the window it was given; one
        // given no parent is parented to the application's top window, so only the first case
        // can be told apart.
        if (m_parent != nullptr)
        {
            EXPECT_EQ(dialog->GetParent(), wxGetTopLevelParent(m_parent));
        }
        if (m_shown != nullptr)
            *m_shown = true;
        return wxID_OK;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_style = 0;
    wxWindow* m_parent = nullptr;
    bool m_exact = true;
    bool* m_shown = nullptr;
};


// What the toolkit logged, as the user would have been told it.
struct LoggedMessage
{
    wxLogLevel level;
    wxString text;
};
std::vector<LoggedMessage> TakeLoggedMessages();

// Lets a real modal dialog be shown (instead of being refused as unexpected) while alive.
class AllowRealDialogs
{
public:
    AllowRealDialogs();
    ~AllowRealDialogs();
    AllowRealDialogs(const AllowRealDialogs&) = delete;
    AllowRealDialogs& operator=(const AllowRealDialogs&) = delete;
};

// The panel's controls in the order of creation, found through the toolkit as a user's
// assistive technology would find them.
struct PanelControls
{
    wxStaticText* typeLabel = nullptr;
    wxComboBox* hashType = nullptr;
    wxStaticText* pathLabel = nullptr;
    wxTextCtrl* path = nullptr;
    wxButton* browse = nullptr;
    wxStaticText* resultLabel = nullptr;
    wxTextCtrl* result = nullptr;
    wxButton* copy = nullptr;
    wxStaticText* progressLabel = nullptr;
    wxGauge* gauge = nullptr;
    wxButton* calculate = nullptr;
    wxStaticText* notice = nullptr;
    wxHyperlinkCtrl* home = nullptr;
    wxHyperlinkCtrl* donate = nullptr;
};

// Every worker event that reached the panel, in the order the panel received them. The panel
// still handles each event after it has been recorded.
class WorkerEventLog : public wxEvtHandler
{
public:
    struct Record
    {
        int id;
        int value;
        wxString text;
    };

    explicit WorkerEventLog(SingleFilePanel* panel);

    // True once a completion or failure event arrived.
    bool Finished() const;
    std::vector<int> ProgressValues() const;

    std::vector<Record> events;
    // Called on the main thread for every event, after it has been recorded.
    std::function<void(const Record&)> onEvent;

private:
    void OnThread(wxThreadEvent& event);
};

class KorvelinTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MainFrame* Frame() const { return m_frame; }
    SingleFilePanel* Panel() const { return m_panel; }
    const PanelControls& Controls() const { return m_controls; }

    // Opens a fresh main window (SetUp opens the first one); the previous one must be gone.
    void OpenFrame();

    // Sends the button's own click event, as a click on an enabled button does.
    static void Click(wxButton* button);
    // Moves the real pointer onto the window, where the native toolkit placed it, and clicks it,
    // through the window system.
    static void ClickWithMouse(wxWindow* window);
    // Chooses the file, as a drop of that one file does; the drop must be taken.
    void SetPath(const wxString& path);
    // Chooses a file at the path and then, as if another program did it, removes it and calls
    // replace (which may put something else there).
    void SetPathThenReplace(const std::string& path, const std::function<void()>& replace = {});
    void ChooseAlgorithm(const wxString& name);
    // Sets the path and the algorithm, presses Calculate and waits for the worker's last event.
    WorkerEventLog& Calculate(const wxString& path, const wxString& algorithm);
    // Closes the window through its close event and waits until the toolkit has deleted it.
    void CloseFrame();
    bool FrameGone() const { return !m_frame; }

    // A path inside this test's own temporary folder.
    std::string TempPath(const std::string& name) const;
    // Writes a file of the given size with varied bytes (not sparse) and returns its path.
    std::string MakeFile(const std::string& name, long long size) const;
    // Makes a sparse file of zeros, quick to make and to read, ending in tail; returns its path.
    std::string MakeSparseFile(const std::string& name, long long size, const std::string& tail = {}) const;
    // Waits until the files that this test made are older than the coarsest time step of a file
    // system, 2 s, as files that have been on the disk a while: where nothing watches for writers
    // (Wine grants no oplock), a file written a moment ago is read twice.
    void WaitUntilSettled() const;

private:
    wxWeakRef<MainFrame> m_frame;
    SingleFilePanel* m_panel = nullptr;
    PanelControls m_controls;
    std::unique_ptr<WorkerEventLog> m_log;
    std::string m_tempDir;
    mutable std::chrono::steady_clock::time_point m_lastMade{};
};

// The panel's control that holds the keyboard focus, as the toolkit's native widgets see it: a
// list passes the focus to a part of its own, which the portable focus query does not name.
wxWindow* FocusedControl(wxWindow* frame);

// Gives the window the keyboard (with no window manager the keyboard follows the pointer) and
// the control the focus; false if either did not happen.
bool FocusWithPointer(wxTopLevelWindow* frame, wxWindow* control);

// The text on the clipboard, as this program sees it.
wxString OwnClipboardText();

// Where the control really is on the screen, as the native toolkit placed it: the portable
// positions of a mirrored window are its logical ones.
wxRect PlacedOnScreen(wxWindow* control);

// The reference digest of the file, upper-cased, from an implementation other than Crypto++:
// md5sum or sha1sum on Linux, the system's CryptoAPI on Windows.
std::string ReferenceDigest(const std::string& algorithm, const std::string& path);
// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command);
// The same, while the event loop keeps running: for a command that talks to this program.
std::string RunCommandWhilePumping(const std::string& command, std::chrono::milliseconds timeout = 20s);
