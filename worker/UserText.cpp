#include "worker/UserText.h"

#include "worker/FileNameText.h"

#include <wx/filename.h>
#include <wx/wxcrt.h>

#include <string>
#include <utility>
#include <vector>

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

// Characters that act on the text around them or have no glyph of their own, so that a name
// that holds one looks like another: control characters (line breaks among them), the line and
// paragraph separators, Unicode's format characters (among them the zero-width spaces and
// joiners, the soft hyphen, the byte-order mark, the marks, embeddings, overrides and isolates of
// the writing direction, and the tags) and its other default-ignorable characters (variation
// selectors, fillers). Ranges of Unicode 15, in order.
bool ShowsNothingOfItself(wxUint32 v)
{
    static constexpr wxUint32 kRanges[][2] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
        {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& range : kRanges)
    {
        if (v < range[0])
            return false;
        if (v <= range[1])
            return true;
    }
    return false;
}

// Characters that are drawn as blank space, so that a name of them looks empty: the no-break
// space, the ideographic space, the blank Braille pattern and the object replacement character,
// which stands for an object that a name cannot hold.
bool LooksBlank(wxUint32 v)
{
    return v == 0x00A0 || v == 0x2800 || v == 0x3000 || v == 0xFFFC;
}

// Each character of the text as its code point and its own wide characters: where a wide
// character is 16 bits (Windows), a surrogate pair is one character.
std::vector<std::pair<wxUint32, std::wstring>> Characters(const wxString& text)
{
    const std::wstring wide = text.ToStdWstring();
    std::vector<std::pair<wxUint32, std::wstring>> characters;
    characters.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        auto v = static_cast<wxUint32>(wide[i]);
        std::size_t units = 1;
        if (sizeof(wchar_t) == 2 && v >= 0xD800 && v <= 0xDBFF && i + 1 < wide.size())
        {
            const auto low = static_cast<wxUint32>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                units = 2;
            }
        }
        characters.emplace_back(v, wide.substr(i, units));
        i += units - 1;
    }
    return characters;
}
} // namespace

wxString ShownName(const wxString& path)
{
    const wxString name = FileNameText(path);
    wxString shown;
    shown.reserve(name.length());
    // Whether the character shown last carries the marks that follow it: not the start of a
    // name, a separator of folders, nor a code point shown in its place.
    bool carries = false;
    for (const auto& [v, units] : Characters(name))
    {
        const bool mark = IsCombiningMark(v);
        if (ShowsNothingOfItself(v) || LooksBlank(v) || (mark && !carries))
        {
            shown += wxString::Format("<U+%04X>", static_cast<unsigned>(v));
            carries = false;
            continue;
        }
        shown += units;
        carries = mark || !(v < 0x80 && wxFileName::IsPathSeparator(static_cast<wxChar>(v)));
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
