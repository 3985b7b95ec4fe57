// Windows: file names are UTF-16 and always convert, a static text names the control that
// follows it in the tab order, and hiding a window takes effect at once.

#include "panel/Platform.h"

#include <wx/filedlg.h>

namespace Platform
{
wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}

wxString DisplayName(const wxString& path)
{
    return path;
}

void SetLabelFor(wxStaticText*, wxWindow*) {}

void FlushWindowSystem() {}
} // namespace Platform
