// Windows: file names are UTF-16 and always convert, a static text names the control that
// follows it in the tab order, and hiding a window takes effect at once.

#include "panel/Platform.h"

#include <wx/filedlg.h>

#include <windows.h>

namespace Platform
{
wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}

void SetLabelFor(wxStaticText*, wxWindow*) {}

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
