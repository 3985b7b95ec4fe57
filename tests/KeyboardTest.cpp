// The window by keyboard alone, with the real keys through the native toolkit: one Tab stop
// per control in order, the access keys, Space and Enter on each stop, and where the focus goes
// after Calculate.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/SingleFilePanel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

wxString NameOf(const wxWindow* w)
{
    return w == nullptr ? wxString("nothing") : wxString(w->GetClassInfo()->GetClassName()) + " " + w->GetLabel();
}

// Counts the modal dialogs that are shown while it lives. Made inside wxTEST_DIALOG, it is asked
// before the test's own hook, which answers the dialog.
class DialogsShown : public wxModalDialogHook
{
public:
    DialogsShown() { Register(); }
    ~DialogsShown() override { Unregister(); }
    int count = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++count;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class KeyboardTest : public KorvelinTest
{
protected:
    void SetUp() override
    {
        KorvelinTest::SetUp();
        // With no window manager the keyboard follows the pointer (X11); Wine gives it to the
        // window it shows.
        m_keys.MouseMove(Frame()->GetScreenRect().GetPosition() + wxPoint(5, 5));
        Frame()->Raise();
        ASSERT_TRUE(WaitFor([this] { return Frame()->IsActive(); }, 3s)) << "the window has not got the focus";
        ASSERT_TRUE(FocusOn(Controls().hashType));
    }

    bool FocusOn(wxWindow* control)
    {
        control->SetFocus();
        return WaitFor([&] { return Focused() == control; }, 3s);
    }
    wxWindow* Focused() const { return FocusedControl(Frame()); }

    // Presses the key and waits until the window has had it and handled what it led to.
    void PressAndWaitForIt(int key, int modifiers = wxMOD_NONE)
    {
        int seen = 0;
        const auto count = [&seen](wxKeyEvent& event) {
            ++seen;
            event.Skip();
        };
        Frame()->Bind(wxEVT_CHAR_HOOK, count);
        m_keys.Char(key, modifiers);
        WaitFor([&seen] { return seen > 0; }, 3s);
        Frame()->Unbind(wxEVT_CHAR_HOOK, count);
        PumpEvents();
    }

    // Presses the key and waits until the focus has left `from`, or a second has passed.
    void PressFrom(wxWindow* from, int key, int modifiers = wxMOD_NONE)
    {
        m_keys.Char(key, modifiers);
        WaitFor([&] { return Focused() != from; }, 1s);
    }

    // Goes round the stops once from the Type list, one Tab each, then back one with Shift+Tab.
    void ExpectTabStops(const std::vector<wxWindow*>& stops)
    {
        wxWindow* current = Controls().hashType;
        for (wxWindow* next : stops)
        {
            PressFrom(current, WXK_TAB);
            ASSERT_EQ(Focused(), next) << "after " << NameOf(current) << ", one Tab gave " << NameOf(Focused());
            current = next;
        }
        PressFrom(current, WXK_TAB, wxMOD_SHIFT);
        EXPECT_EQ(Focused(), stops[stops.size() - 2]) << "Shift+Tab";
    }

    wxUIActionSimulator m_keys;
};

TEST_F(KeyboardTest, TabStopsOnceAtEachControlInOrderTheReadOnlyBoxesIncluded)
{
    const PanelControls& c = Controls();
    // Copy Result is disabled until there is a digest, and passed over.
    ExpectTabStops({c.path, c.browse, c.result, c.calculate, c.home, c.donate, c.hashType});
#ifdef __WXGTK__
    // The list's stop is its text box, whose text cannot be typed in: it draws no caret.
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(c.hashType->GetHandle()));
    GdkRGBA* caret = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(box), gtk_widget_get_state_flags(box), "caret-color", &caret,
                          nullptr);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->alpha, 0.0) << "the list's box draws a caret";
    gdk_rgba_free(caret);
#endif
    Calculate(MakeFile("tabbed", 5000), "MD5");
    ASSERT_TRUE(c.copy->IsEnabled());
    ASSERT_TRUE(FocusOn(c.hashType));
    ExpectTabStops({c.path, c.browse, c.result, c.copy, c.calculate, c.home, c.donate, c.hashType});
}

TEST_F(KeyboardTest, EveryAccessKeyReachesItsControlAndSpaceAndEnterDoWhatTheStopIs)
{
    const PanelControls& c = Controls();
    // The links are followed by a handler of the test's, which the panel never sees: no browser.
    int followed = 0;
    for (wxHyperlinkCtrl* link : {c.home, c.donate})
        link->Bind(wxEVT_HYPERLINK, [&followed](wxHyperlinkEvent&) { ++followed; });

    const auto focusAfter = [&](int key, wxWindow* expected) {
        ASSERT_TRUE(FocusOn(c.calculate));
        PressFrom(c.calculate, key, wxMOD_ALT);
        EXPECT_EQ(Focused(), expected) << "Alt+" << static_cast<char>(key) << " gave " << NameOf(Focused());
    };
    // The labels' keys take the focus to their controls.
    focusAfter('T', c.hashType);
    focusAfter('F', c.path);
    focusAfter('R', c.result);
    // The buttons' keys press them.
    ASSERT_TRUE(FocusOn(c.hashType));
    wxTEST_DIALOG(
        {
            DialogsShown shown;
            m_keys.Char('B', wxMOD_ALT);
            WaitFor([&shown] { return shown.count > 0; }, 5s);
        },
        wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    bool noFile = false;
    wxTEST_DIALOG(m_keys.Char('C', wxMOD_ALT); WaitFor([&noFile] { return noFile; }, 5s),
                  ExpectMessage("Please select a file!", "No file selected", wxOK | wxICON_EXCLAMATION, Panel())
                      .Noting(&noFile));
    const std::string path = MakeFile("keyed", 70000);
    SetPath(path);
    ASSERT_TRUE(FocusOn(c.hashType));
    m_keys.Char('C', wxMOD_ALT);
    ASSERT_TRUE(WaitFor([&] { return c.copy->IsEnabled(); }, 10s)) << "Alt+C calculated nothing";
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", path));
    bool copied = false;
    wxTEST_DIALOG(m_keys.Char('P', wxMOD_ALT); WaitFor([&copied] { return copied; }, 5s),
                  ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION, nullptr)
                      .Noting(&copied));

    // Space and Enter on each stop.
    for (const int key : {static_cast<int>(WXK_SPACE), static_cast<int>(WXK_RETURN)})
    {
        SCOPED_TRACE(key == WXK_SPACE ? "Space" : "Enter");
        for (wxWindow* box : std::initializer_list<wxWindow*>{c.hashType, c.path, c.result})
        {
            ASSERT_TRUE(FocusOn(box));
            PressAndWaitForIt(key);
            EXPECT_EQ(c.hashType->GetValue(), "MD5") << NameOf(box);
            EXPECT_EQ(c.path->GetValue(), path) << NameOf(box);
            EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", path)) << NameOf(box);
        }
        ASSERT_TRUE(FocusOn(c.browse));
        wxTEST_DIALOG(
            {
                DialogsShown shown;
                m_keys.Char(key);
                WaitFor([&shown] { return shown.count > 0; }, 5s);
            },
            wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
        ASSERT_TRUE(FocusOn(c.copy));
        bool copiedByKey = false;
        wxTEST_DIALOG(m_keys.Char(key); WaitFor([&copiedByKey] { return copiedByKey; }, 5s),
                      ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION, nullptr)
                          .Noting(&copiedByKey));
        ASSERT_TRUE(FocusOn(c.calculate));
        WorkerEventLog log(Panel());
        m_keys.Char(key);
        EXPECT_TRUE(WaitFor([&] { return log.Finished(); }, 10s)) << "Calculate";
        for (wxHyperlinkCtrl* link : {c.home, c.donate})
        {
            const int before = followed;
            ASSERT_TRUE(FocusOn(link));
            m_keys.Char(key);
            EXPECT_TRUE(WaitFor([&] { return followed == before + 1; }, 2s)) << NameOf(link);
        }
    }
}

// After a Calculate pressed from the keyboard the focus goes to Copy Result once the digest is
// there, and it is never on a link meanwhile, where the next Space would open the web site.
TEST_F(KeyboardTest, AfterCalculateFromTheKeyboardTheFocusIsOnCopyResultNeverOnALink)
{
    const PanelControls& c = Controls();
    SetPath(MakeFile("keyboard", 40 << 20));
    ASSERT_TRUE(FocusOn(c.calculate));
    WorkerEventLog log(Panel());
    std::vector<wxWindow*> seen;
    m_keys.Char(WXK_SPACE);
    WaitFor([&] {
        wxWindow* now = Focused();
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        return log.Finished();
    }, 30s);
    ASSERT_TRUE(log.Finished());
    EXPECT_TRUE(WaitFor([&] { return Focused() == c.copy; }, 2s)) << "the focus is on " << NameOf(Focused());
    for (wxWindow* w : seen)
        EXPECT_TRUE(w != c.home && w != c.donate) << "the focus was on a link during the calculation";
    PressFrom(c.copy, WXK_TAB);
    EXPECT_EQ(Focused(), c.calculate);
}
} // namespace
