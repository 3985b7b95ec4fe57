#include "worker/UserText.h"

#include "panel/Platform.h"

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

// Control characters (line breaks among them), the line and paragraph separators, and the
// characters that only steer the writing direction.
bool ActsWithoutShowing(wxUint32 v)
{
    return v < 0x20 || (v >= 0x7F && v <= 0x9F) || v == 0x2028 || v == 0x2029 || v == 0x061C || v == 0x200E ||
           v == 0x200F || (v >= 0x202A && v <= 0x202E) || (v >= 0x2066 && v <= 0x2069);
}
} // namespace

wxString ShownName(const wxString& path)
{
    const wxString name = Platform::DisplayName(path);
    wxString shown;
    shown.reserve(name.length());
    for (const wxUniChar c : name)
    {
        if (ActsWithoutShowing(c.GetValue()))
            shown += wxString::Format("<U+%04X>", static_cast<unsigned>(c.GetValue()));
        else
            shown += c;
    }
    return shown;
}

wxString WithName(const wxString& format, const wxString& path)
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
    return wxString(mark) +
           wxString::Format(format, wxString(kFirstStrongIsolate) + ShownName(path) + wxString(kPopDirectionalIsolate));
}
