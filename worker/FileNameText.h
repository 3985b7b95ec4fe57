#pragma once

#include <wx/string.h>

// The path in the character set of file names, as the platform's own programs show it: on Linux
// the user's file-name encoding when G_FILENAME_ENCODING names one, otherwise UTF-8 with U+FFFD
// for each byte that is not; Windows' names are UTF-16 and always convert.
wxString FileNameText(const wxString& path);

// Whether the system's text layout draws the character on the one before it: a combining mark
// (an accent, a vowel sign, an enclosing circle), by the system's own Unicode tables.
bool IsCombiningMark(wxUint32 character);
