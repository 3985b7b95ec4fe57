// Windows: file names are UTF-16 and always convert, a static text names the control that
// follows it in the tab order (its access key is led to the control here), and hiding a window
// takes effect at once.

#include "panel/Platform.h"

#include <wx/filedlg.h>
#include <wx/stattext.h>

#include <windows.h>

#include <map>
#include <utility>

namespace Platform
{
wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}

namespace
{
// The control that each label's access key reaches.
std::map<HWND, wxWindow*>& LabelledControls()
{
    static std::map<HWND, wxWindow*> controls;
    return controls;
}

// The system's dialog code, which the toolkit's windows go through for access keys, moves the
// focus for a label's key by telling the label's parent to focus the label and then to go on
// to the next control (WM_NEXTDLGCTL twice). The toolkit's panel is no dialog and ignores both:
// the label's control takes the focus instead, and the step on is not taken.
bool OnNextDialogControl(wxWindowMSW*, WXUINT, WXWPARAM wParam, WXLPARAM lParam)
{
    static bool stepOnFromLabel = false;
    if (lParam != 0)
    {
        const auto found = LabelledControls().find(reinterpret_cast<HWND>(wParam));
        if (found == LabelledControls().end())
            return false;
        found->second->SetFocus();
        stepOnFromLabel = true;
        return true;
    }
    return std::exchange(stepOnFromLabel, false);
}
} // namespace

void SetLabelFor(wxStaticText* label, wxWindow* control)
{
    static const bool registered = wxWindow::MSWRegisterMessageHandler(WM_NEXTDLGCTL, OnNextDialogControl);
    (void)registered;
    LabelledControls()[static_cast<HWND>(label->GetHandle())] = control;
    // A label may outlive neither its control nor the window: it is forgotten with itself.
    label->Bind(wxEVT_DESTROY, [label](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == label)
            LabelledControls().erase(static_cast<HWND>(label->GetHandle()));
        event.Skip();
    });
}

void MakeOneTabStop(wxComboBox*) {} // a read-only list is one control

int ListRowHeight(int boxHeight)
{
    // The system's combo box is lower than the boxes (21 against 23 pixels at 96 DPI, 33 against
    // 44 at 192 under Wine). Given a taller row, the toolkit sets the height of its selection
    // field, whose text the system draws in the middle. (Not by a least size of the list's own:
    // the toolkit then takes that for the list's natural height, which it leaves to the system.)
    return boxHeight;
}

bool NotOpenedAsGiven(const wxString& path)
{
    return !path.empty() && (path.Last() == '.' || path.Last() == ' ');
}

void FlushWindowSystem() {}

bool OpenInBrowser(const wxString&)
{
    return false; // Korvelin changes no variable of its environment on Windows
}

void EndProcessNow(int exitCode)
{
    // Not ExitProcess(): it would run every library's detach code beside a worker that may hold
    // one of their locks.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exitCode));
    for (;;) // TerminateProcess() on the own process does not return
        ::Sleep(INFINITE);
}
} // namespace Platform
