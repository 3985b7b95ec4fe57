#pragma once

#include <wx/string.h>

// The path in the character set of file names, as the platform's own programs show it: on Linux
// the user's file-name encoding when G_FILENAME_ENCODING names one, otherwise UTF-8 with U+FFFD
// for each byte that is not; Windows' names are UTF-16 and always convert.
wxString FileNameText(const wxString& path);
