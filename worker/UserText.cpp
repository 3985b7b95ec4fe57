#include "worker/UserText.h"

#include <wx/wxcrt.h>

namespace
{
constexpr wchar_t kLeftToRightMark = 0x200E;
constexpr wchar_t kRightToLeftMark = 0x200F;
constexpr wchar_t kFirstStrongIsolate = 0x2068;
constexpr wchar_t kPopDirectionalIsolate = 0x2069;

// The scripts written from the right: Hebrew, Arabic, Syriac, Thaana, N'Ko and the others up to
// the Arabic extensions, and their presentation forms.
bool WrittenFromTheRight(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return (v >= 0x0590 && v <= 0x08FF) || (v >= 0xFB1D && v <= 0xFDFF) || (v >= 0xFE70 && v <= 0xFEFF);
}
} // namespace

wxString WithUserText(const wxString& format, const wxString& text)
{
    wxString words = format;
    words.Replace("%s", wxEmptyString);
    wchar_t mark = kLeftToRightMark;
    for (const wxUniChar c : words)
    {
        if (WrittenFromTheRight(c))
        {
            mark = kRightToLeftMark;
            break;
        }
        if (wxIsalpha(c))
            break;
    }
    return wxString(mark) + wxString::Format(format, wxString(kFirstStrongIsolate) + text + wxString(kPopDirectionalIsolate));
}
