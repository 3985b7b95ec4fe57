// Windows: the OLE clipboard keeps the text once it is flushed, which is done before Put returns.

#include "panel/Clipboard.h"

#include <wx/clipbrd.h>

namespace Clipboard
{
bool Put(const wxString& text, std::function<void()> handedOver)
{
    if (!wxTheClipboard->Open())
        return false;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    wxTheClipboard->Flush();
    handedOver();
    return true;
}

void Release() {} // the system holds the flushed text itself
} // namespace Clipboard
