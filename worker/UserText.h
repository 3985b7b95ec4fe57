#pragma once

#include <wx/string.h>

// Puts text that comes from the user or the file system (a path) into a translated message
// whose one "%s" stands for it. The text is isolated (U+2068 FIRST STRONG ISOLATE ... U+2069 POP
// DIRECTIONAL ISOLATE), so that its letters change neither the direction of the message nor the
// order of the words around it: an Arabic sentence that begins with a Latin path still reads
// from the right. The message also begins with the mark of its own words' direction (U+200E or
// U+200F), because Pango, GTK's text layout, takes a paragraph's direction from its first
// strong letter even inside an isolate.
wxString WithUserText(const wxString& format, const wxString& text);
