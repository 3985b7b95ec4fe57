// GTK: file names are bytes, the accessibility names come from GTK's label relations, and the
// X server sees requests only when they are flushed.

#include "panel/Platform.h"

#include <wx/filedlg.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>
#include <unistd.h>

namespace Platform
{
wxString ChosenPath(const wxFileDialog& dialog)
{
    // The toolkit reads the dialog's file name as UTF-8 and gets nothing for other bytes; the
    // file-name conversion keeps every byte, as it does for dropped files.
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    if (name == nullptr)
        return dialog.GetPath();
    const wxString path(name, *wxConvFileName);
    g_free(name);
    return path;
}

wxString DisplayName(const wxString& path)
{
    // The user's file-name encoding when G_FILENAME_ENCODING names one, otherwise UTF-8 with a
    // replacement character for each byte that is not.
    const wxCharBuffer bytes = path.fn_str();
    gchar* shown = g_filename_display_name(bytes.data());
    const wxString text = wxString::FromUTF8(shown);
    g_free(shown);
    return text;
}

void SetLabelFor(wxStaticText* label, wxWindow* control)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()), control->GetHandle());
}

void FlushWindowSystem()
{
    gdk_display_flush(gdk_display_get_default());
}

void EndProcessNow()
{
    _exit(0);
}
} // namespace Platform
