// Windows: the OLE clipboard keeps the text once it is flushed, which is done before Put returns.

#include "panel/Clipboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>

#include <utility>

namespace Clipboard
{
bool Put(const wxString& text, std::function<void()> handedOver)
{
    if (!wxTheClipboard->Open())
        return false;
    const bool set = wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    if (!set)
        return false;
    wxTheClipboard->Flush();
    wxTheApp->CallAfter(std::move(handedOver));
    return true;
}

void Release() {} // the system holds the flushed text itself
} // namespace Clipboard
