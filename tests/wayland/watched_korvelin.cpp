// Korvelin as it runs, application and event loop and exit, with what the user sees written
// down as it happens, for a user who works it from outside with a keyboard of the desktop's:
//   korvelin_watched FILE REPORT
// It starts as Korvelin starts and takes FILE as a drop gives it. REPORT gets "shown" once the
// window is on the screen, "active" and "inactive" as the window gets and loses the keyboard,
// "digest D" once a digest is on show, "message TEXT | CAPTION" when a message appears and
// "answered" when it has gone. The window is closed from outside: by the
// desktop, or, where a desktop has no way to close a window but its pointer, by the file
// REPORT.close, upon which it closes as a window manager's close does.

#include "app/KorvelinApp.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
class Report : public wxModalDialogHook
{
public:
    explicit Report(const std::string& path) : m_out(path) {}

    void Line(const std::string& line)
    {
        m_out << line << '\n';
        m_out.flush();
    }

private:
    int Enter(wxDialog* dialog) override
    {
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
            Line("message " + (message->GetMessage() + " | " + message->GetTitle()).utf8_string());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { Line("answered"); }

    std::ofstream m_out;
};

class WatchedApp : public KorvelinApp
{
public:
    bool OnInit() override
    {
        if (argc != 3 || !KorvelinApp::OnInit())
            return false;
        m_closeRequest = argv[2].ToStdString() + ".close";
        m_report = std::make_unique<Report>(argv[2].ToStdString());
        m_report->Register();
        wxWindow* frame = GetTopWindow();
        auto* panel = dynamic_cast<SingleFilePanel*>(wxWindow::FindWindowByName("panel", frame));
        panel->ChooseFile(argv[1]);
        m_copy = dynamic_cast<wxButton*>(wxWindow::FindWindowById(ID_COPY_RESULT, frame));
        for (wxWindow* child : panel->GetChildren())
            if (auto* box = dynamic_cast<wxTextCtrl*>(child))
                m_result = box; // the result box is the second of the two
        m_watch.Bind(wxEVT_TIMER, [this, frame](wxTimerEvent&) { Look(frame); });
        m_watch.Start(20);
        return true;
    }

    int OnExit() override
    {
        m_report->Unregister();
        return KorvelinApp::OnExit();
    }

private:
    void Look(wxWindow* frame)
    {
        if (!m_shown && frame->IsShownOnScreen())
        {
            m_shown = true;
            m_report->Line("shown");
        }
        const bool active = static_cast<wxTopLevelWindow*>(frame)->IsActive();
        if (m_shown && active != m_active)
            m_report->Line(active ? "active" : "inactive");
        m_active = active;
        const bool digest = m_copy->IsEnabled();
        if (digest && !m_digestShown)
            m_report->Line("digest " + m_result->GetValue().utf8_string());
        m_digestShown = digest;
        if (std::filesystem::exists(m_closeRequest))
        {
            std::filesystem::remove(m_closeRequest);
            frame->Close();
        }
    }

    std::unique_ptr<Report> m_report;
    std::string m_closeRequest;
    wxTimer m_watch;
    wxButton* m_copy = nullptr;
    wxTextCtrl* m_result = nullptr;
    bool m_shown = false;
    bool m_active = false;
    bool m_digestShown = false;
};
} // namespace

// The application object is a KorvelinApp, as the program's is.
wxAppInitializer korvelinAppInitializer([]() -> wxAppConsole* { return new WatchedApp; });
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
