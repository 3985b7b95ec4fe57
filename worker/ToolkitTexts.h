#pragma once

// The toolkit's own words for a file that cannot be opened or read, as its file class and its
// log box put them. Korvelin's catalogs carry them too, and its catalog is searched first: they
// come in the window's language even where the toolkit has no catalog of it, or one without them.

#include "worker/UserText.h"

#include <wx/intl.h>
#include <wx/string.h>

namespace ToolkitTexts
{
// TRANSLATORS: the message for a file that cannot be opened, in an error box; %s is its path.
// The system's reason follows it: " (error 2: No such file or directory)".
inline wxString CannotOpen(const wxString& path) { return WithName(_("can't open file '%s'"), path); }
// TRANSLATORS: the message for a file that could be opened but not read, in an error box; %d is
// the system's number for the open file. The system's reason follows it.
inline wxString CannotRead(int descriptor) { return wxString::Format(_("can't read from file descriptor %d"), descriptor); }

// Made by the toolkit's log box; only marked here.
// TRANSLATORS: the caption of the box that shows an error; %s is the program's name, Korvelin.
inline constexpr const char* kErrorCaption = wxTRANSLATE("%s Error");
// TRANSLATORS: put after the message of a failed open or read: the system's number for the
// error and the system's own description of it. It begins with a space.
inline constexpr const char* kSystemReason = wxTRANSLATE(" (error %ld: %s)");
} // namespace ToolkitTexts
