#pragma once

// The clipboard, as Copy Result uses it: the text is put there and handed to the desktop's
// clipboard manager, which keeps it once Korvelin has exited. Clipboard_gtk.cpp and
// Clipboard_msw.cpp implement it.

#include <wx/string.h>

#include <functional>

namespace Clipboard
{
// Puts the text on the clipboard, in place of what was there, and hands it over to the
// platform. False if the clipboard could not be taken; otherwise handedOver is called on the
// main thread, from the event loop, once the platform or the clipboard manager has the text, or
// the manager has not answered within a short time. One copy at a time: the next one waits for
// handedOver.
bool Put(const wxString& text, std::function<void()> handedOver);
// Gives up the clipboard if Korvelin still holds it, whether Put or a text box's own copy took
// it (the latter handed to the clipboard manager first), and answers every request for the
// text that reached Korvelin before: a program that asks for the text as Korvelin exits would
// otherwise wait in vain. Managers that keep copies restore the text once the clipboard has no
// owner.
void Release();
} // namespace Clipboard
