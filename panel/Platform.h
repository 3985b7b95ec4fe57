#pragma once

// The few things the panel asks of the platform's own toolkit, where the portable toolkit has
// no call for them. Platform_gtk.cpp and Platform_msw.cpp implement them.

#include <wx/string.h>

class wxComboBox;
class wxFileDialog;
class wxStaticText;
class wxWindow;

namespace Platform
{
// The path that the user chose in a file dialog that returned OK, exactly as the file system
// names it, also when the name is not valid in the character set of file names.
wxString ChosenPath(const wxFileDialog& dialog);
// Makes the label name the control for assistive technologies, and its access key reach it.
void SetLabelFor(wxStaticText* label, wxWindow* control);
// Makes a read-only list one stop of the Tab key, with no text caret, where the native list is
// made of a text box and a button that would each take the focus.
void MakeOneTabStop(wxComboBox* list);
// The least height of the read-only list's row, whose list fills it, where the native list is
// lower than the text boxes of the other rows (`boxHeight` pixels): 0 where it is not.
int ListRowHeight(int boxHeight);
// Whether the system would open the file by another name than this one (Windows drops a dot or
// a space at the end of a name, which other programs can make and Explorer shows).
bool NotOpenedAsGiven(const wxString& path);
// Sends what the program has asked of the window system so far, so that a window hidden now
// disappears from the screen even if the event loop does not run for a while.
void FlushWindowSystem();
// Opens the web address in the user's browser, which gets the environment that Korvelin was
// started with. False where that was not possible: the toolkit's own way is then left to try it
// and to say what went wrong.
bool OpenInBrowser(const wxString& url);
// Ends the process at once with the exit code, from any thread: no clean-up of the toolkit or
// of the C++ runtime runs, since another thread may still be using either.
[[noreturn]] void EndProcessNow(int exitCode);
} // namespace Platform
