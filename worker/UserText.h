#pragma once

#include <wx/string.h>

// A file's name as a person should read it, in the path box and in every message. It is in the
// character set of file names (on Linux each byte that is not valid UTF-8 shows as U+FFFD, as GTK
// shows it), and each character that would not show itself, a control character or line break, a
// format character (a zero-width space or joiner, a soft hyphen, a mark, embedding, override or
// isolate of the writing direction) or another character that is drawn as nothing, a character
// that is drawn as blank space (a no-break space), and a combining mark with no character before
// it to be drawn on (first in a name or after a "/"), shows as its code point, "<U+202E>", while
// letters with their marks stay as they are: the name reads in the order of its characters, so that
// "invoice<U+202E>fdp.exe" is not taken for "invoiceexe.pdf", nor "report<U+200B>.pdf" for
// "report.pdf".
wxString ShownName(const wxString& path);

// Puts a file's name, as ShownName() shows it, into a translated message whose one "%s" stands
// for it. The name is isolated (U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE),
// so that its letters change neither the direction of the message nor the order of the words
// around it: an Arabic sentence that begins with a Latin path still reads from the right. The
// message also begins with the mark of its own words' direction (U+200E or U+200F), because
// Pango, GTK's text layout, takes a paragraph's direction from its first strong letter even
// inside an isolate.
wxString WithName(const wxString& format, const wxString& path);
