// GTK: file names are bytes, the accessibility names come from GTK's label relations, and the
// X server sees requests only when they are flushed.

#include "panel/Platform.h"

#include "worker/SystemTexts.h"

#include <wx/combobox.h>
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

void SetLabelFor(wxStaticText* label, wxWindow* control)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()), control->GetHandle());
}

namespace
{
// Keeps the focus off the list's button, wherever the list has put it among its parts.
void KeepFocusOffButtons(GtkWidget* widget, gpointer)
{
    if (GTK_IS_TOGGLE_BUTTON(widget))
        gtk_widget_set_can_focus(widget, FALSE);
    else if (GTK_IS_CONTAINER(widget) && !GTK_IS_ENTRY(widget))
        gtk_container_forall(GTK_CONTAINER(widget), KeepFocusOffButtons, nullptr);
}

// Selects the choice in the list's text box once the list has put it there. A screen reader
// (Orca) speaks text that a box gains as it is typed, or as it is selected, but not what a box
// that cannot be edited gains by itself: a new choice by the arrow keys would go unsaid.
void SelectTheChoice(GtkComboBox* list, gpointer)
{
    gtk_editable_select_region(GTK_EDITABLE(gtk_bin_get_child(GTK_BIN(list))), 0, -1);
}
} // namespace

void MakeOneTabStop(wxComboBox* list)
{
    // The toolkit makes a read-only list of a list with a text box, whose text is not editable:
    // the box and the list's button would each take the focus. The box keeps it, where the
    // arrow keys choose and Alt+Down opens the list and where assistive technologies read the
    // choice, selected as the box selects it when it takes the focus; its caret, which offers
    // typing that cannot be done, is not drawn.
    GtkWidget* widget = list->GetHandle();
    gtk_container_forall(GTK_CONTAINER(widget), KeepFocusOffButtons, nullptr);
    g_signal_connect_after(widget, "changed", G_CALLBACK(SelectTheChoice), nullptr);
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(widget));
    GtkCssProvider* noCaret = gtk_css_provider_new();
    gtk_css_provider_load_from_data(noCaret, "entry { caret-color: transparent; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(box), GTK_STYLE_PROVIDER(noCaret),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(noCaret);
}

int ListRowHeight(int)
{
    return 0; // the list is a text box of the others' height with a button
}

bool NotOpenedAsGiven(const wxString&)
{
    return false;
}

void FlushWindowSystem()
{
    gdk_display_flush(gdk_display_get_default());
}

bool OpenInBrowser(const wxString& url)
{
    // The toolkit's way (gtk_show_uri(), then xdg-open) hands the browser Korvelin's own
    // environment, LANGUAGE included: a launch context gives it the user's.
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    GAppLaunchContext* launch = G_APP_LAUNCH_CONTEXT(context);
    for (const auto& [name, value] : EnvironmentAtStart())
    {
        if (value)
            g_app_launch_context_setenv(launch, name.c_str(), value->c_str());
        else
            g_app_launch_context_unsetenv(launch, name.c_str());
    }
    const wxCharBuffer address = url.utf8_str();
    bool opened = g_app_info_launch_default_for_uri(address.data(), launch, nullptr);
    if (!opened)
    {
        // No handler that GIO knows of: xdg-open asks the desktop's own tools.
        gchar** environment = g_app_launch_context_get_environment(launch);
        gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(address.data()), nullptr};
        opened = g_spawn_async(nullptr, argv, environment, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
        g_strfreev(environment);
    }
    g_object_unref(context);
    return opened;
}

void EndProcessNow(int exitCode)
{
    _exit(exitCode);
}
} // namespace Platform
