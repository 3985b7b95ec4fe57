// Korvelin as it runs, application and event loop and exit, with a user's hand in it:
//   korvelin_driven FILE COPIES REPORT
// It starts as Korvelin starts, takes FILE as a drop gives it, clicks Calculate and then, once
// the digest is on show, Copy Result COPIES times with the real pointer, each time once the
// confirmation of the copy before has been answered, as a user answers it: on the screen,
// with the Return key. REPORT gets one line per copy, the
// digest and the milliseconds from the click to the confirmation on the screen ("none" when none came within
// 20 s, "wrong: ..." when another message came), and then "done". With COPIES 0 it copies the
// digest from the result box with Ctrl+A and Ctrl+C instead, and writes the digest and
// "keyboard". The window then stays until it is closed, which the test does as a window
// manager does.

#include "app/KorvelinApp.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "tests/EventLoop.h"
#include "tests/GtkUser.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace
{
// The user who reads a message on the screen and presses Return: remembers the message and
// when it appeared. Return again if the message is still there a second later; a second press
// that came while it closed would go to the main window's focused button.
class MessageReader : public DialogTypist<wxMessageDialog>
{
public:
    MessageReader() : DialogTypist({[this](wxUIActionSimulator& user) {
                          const auto now = std::chrono::steady_clock::now();
                          if (now - m_pressed >= 1s)
                          {
                              user.Char(WXK_RETURN);
                              m_pressed = now;
                          }
                          return false;
                      }})
    {
    }

    std::string seen; // the text and caption of the message that was answered
    std::chrono::steady_clock::time_point appeared;

private:
    void OnShown(wxMessageDialog*) override { appeared = std::chrono::steady_clock::now(); }
    void OnEnded(wxMessageDialog* message) override
    {
        seen = (message->GetMessage() + " | " + message->GetTitle()).utf8_string();
        m_pressed = {};
    }

    std::chrono::steady_clock::time_point m_pressed;
};

// Clicks the control with the real pointer; returns when the button went down.
std::chrono::steady_clock::time_point ClickWithPointer(wxWindow* control)
{
    GtkWidget* widget = control->GetHandle();
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    const wxRect rect(originX + x, originY + y, gtk_widget_get_allocated_width(widget),
                      gtk_widget_get_allocated_height(widget));
    wxUIActionSimulator mouse;
    mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    WaitFor([rect] { return rect.Contains(wxGetMousePosition()); }, 2s);
    PumpEvents();
    const auto pressed = std::chrono::steady_clock::now();
    mouse.MouseClick();
    return pressed;
}

class DrivenApp : public KorvelinApp
{
public:
    bool OnInit() override
    {
        if (argc != 4 || !KorvelinApp::OnInit())
            return false;
        CallAfter([this] { Drive(wxString(argv[1]), std::stoi(argv[2].ToStdString()), argv[3].ToStdString()); });
        return true;
    }

private:
    void Drive(const wxString& file, int copies, const std::string& reportPath)
    {
        std::ofstream report(reportPath);
        wxWindow* frame = GetTopWindow();
        auto* panel = dynamic_cast<SingleFilePanel*>(wxWindow::FindWindowByName("panel", frame));
        auto* calculate = wxWindow::FindWindowById(ID_CALCULATE, frame);
        auto* copy = dynamic_cast<wxButton*>(wxWindow::FindWindowById(ID_COPY_RESULT, frame));
        wxTextCtrl* result = nullptr;
        for (wxWindow* child : panel->GetChildren())
            if (auto* box = dynamic_cast<wxTextCtrl*>(child))
                result = box; // the result box is the second of the two
        WaitFor([frame] { return frame->IsShownOnScreen(); }, 20s);
        panel->ChooseFile(file);
        ClickWithPointer(calculate);
        if (!WaitFor([copy] { return copy->IsEnabled(); }, 20s))
        {
            report << "no digest\n";
            return;
        }
        if (copies == 0)
        {
            // Copied from the result box with the keyboard instead: GTK's own clipboard, which
            // GTK offers to the clipboard manager once the event loop has ended.
            ClickWithPointer(result);
            WaitFor([result] { return result->HasFocus(); }, 2s);
            wxUIActionSimulator keyboard;
            keyboard.Char('a', wxMOD_CONTROL);
            keyboard.Char('c', wxMOD_CONTROL);
            PumpEvents();
            report << result->GetValue().utf8_string() << " keyboard\n";
        }
        MessageReader reader;
        for (int i = 0; i < copies; ++i)
        {
            reader.seen.clear();
            reader.appeared = {};
            const auto clicked = ClickWithPointer(copy);
            const bool answered = WaitFor([&reader] { return !reader.seen.empty(); }, 20s);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(reader.appeared - clicked);
            report << result->GetValue().utf8_string() << ' ';
            if (!answered || reader.appeared < clicked)
                report << "none\n";
            else if (reader.seen != "Copy Success! | Copy to clipboard")
                report << "wrong: " << reader.seen << '\n';
            else
                report << took.count() << '\n';
            report.flush();
        }
        report << "done\n";
    }
};
} // namespace

// The application object is a KorvelinApp, as the program's is.
wxAppInitializer korvelinAppInitializer([]() -> wxAppConsole* { return new DrivenApp; });
KorvelinApp& wxGetApp()
{
    return *static_cast<KorvelinApp*>(wxApp::GetInstance());
}

int main(int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
