/*
 * Leaves both answers to GLib, for names and for characters.
 */
#include "worker/FileNameText.h"

#include <glib.h>

wxString FileNameText(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    gchar* shown = g_filename_display_name(bytes.data());
    // GLib's display name is always valid UTF-8, so this conversion cannot fail.
    const wxString text = wxString::FromUTF8(shown);
    g_free(shown);
    return text;
}

bool IsCombiningMark(wxUint32 character)
{
    return g_unichar_ismark(static_cast<gunichar>(character));
}
