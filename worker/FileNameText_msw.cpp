#include "worker/FileNameText.h"

#include <windows.h>

wxString FileNameText(const wxString& path)
{
    return path;
}

bool IsCombiningMark(wxUint32 character)
{
    // In UTF-16: the type of a pair is that of its first unit.
    wchar_t units[2] = {static_cast<wchar_t>(character), 0};
    int count = 1;
    if (character > 0xFFFF)
    {
        units[0] = static_cast<wchar_t>(0xD800 + ((character - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        count = 2;
    }
    WORD types[2] = {};
    return ::GetStringTypeW(CT_CTYPE3, units, count, types) != 0 && (types[0] & (C3_NONSPACING | C3_VOWELMARK)) != 0;
}
