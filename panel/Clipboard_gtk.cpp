// GTK: Korvelin owns the CLIPBOARD selection with an invisible window of its own, and hands the
// text to the clipboard manager by the freedesktop protocol (a SAVE_TARGETS request on
// CLIPBOARD_MANAGER) with the very timestamp that it took the selection with. A manager saves
// the text and takes the selection over with that timestamp, which the X server honours only
// if it is not older than the owner's: the toolkit's wxClipboard takes the selection at the
// server's current time and GTK's store then names an earlier event's time, so the manager's
// takeover is ignored, and some managers refuse every later save after that.
//
// The answer is awaited by the event loop, not by a loop of its own: gtk_clipboard_store()
// runs a nested loop of ten seconds that is not re-entrant, and GTK starts another one itself
// whenever its main loop ends at the outermost level. Nothing here sets GTK's clipboard to be
// stored, so GTK's own store at the exit has nothing to do for this text.

#include "panel/Clipboard.h"

#include <wx/app.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>
#include <utility>

namespace
{
// How long a copy waits for the clipboard manager's answer. Managers answer within
// milliseconds; one that has not answered in this time (some claim the role and never answer)
// is not waited for again, while the text stays on the clipboard as long as Korvelin runs.
constexpr guint HAND_OVER_LIMIT_MS = 1000;

enum TargetInfo : guint
{
    TEXT_TARGET,
    SAVE_TARGETS_TARGET,
};

GdkAtom ManagerSelection()
{
    return gdk_atom_intern_static_string("CLIPBOARD_MANAGER");
}

// The window that owns the clipboard manager's selection, or 0 when there is no manager.
unsigned long ManagerWindow(GdkDisplay* display)
{
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display), gdk_x11_atom_to_xatom_for_display(display, ManagerSelection()));
#endif
    return gdk_display_supports_clipboard_persistence(display) ? 1 : 0;
}

class Owner
{
public:
    static Owner& Get()
    {
        static Owner owner;
        s_made = true;
        return owner;
    }
    static bool Made() { return s_made; }

    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    bool Put(std::string text, std::function<void()> handedOver)
    {
        if (m_timeout != 0)
            Finish(); // the copy before is over, answered or not
        GdkWindow* window = gtk_widget_get_window(m_widget);
        GdkDisplay* display = gdk_window_get_display(window);
        // The time of the click, as GTK's own clipboard takes it; a copy made without one asks
        // the server for its time.
        guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
        if (time == GDK_CURRENT_TIME && GDK_IS_X11_WINDOW(window))
            time = gdk_x11_get_server_time(window);
#endif
        m_text = std::move(text);
        if (!gtk_selection_owner_set_for_display(display, m_widget, GDK_SELECTION_CLIPBOARD, time))
            return false;

        const unsigned long manager = ManagerWindow(display);
        if (manager == 0 || manager == m_silentManager)
        {
            handedOver();
            return true;
        }
        m_handedOver = std::move(handedOver);
        m_askedManager = manager;
        // No list of targets: the manager saves all that the owner offers, as GTK's clipboard asks.
        gdk_display_store_clipboard(display, window, time, nullptr, 0);
        m_timeout = g_timeout_add(HAND_OVER_LIMIT_MS, &Owner::OnTimeout, this);
        return true;
    }

    void Release()
    {
        GdkDisplay* display = gtk_widget_get_display(m_widget);
        if (gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD) == gtk_widget_get_window(m_widget))
            gtk_selection_owner_set_for_display(display, nullptr, GDK_SELECTION_CLIPBOARD, GDK_CURRENT_TIME);
    }

private:
    Owner()
    {
        m_widget = gtk_invisible_new();
        // gdk_x11_get_server_time() waits for a property change on the window.
        gtk_widget_add_events(m_widget, GDK_PROPERTY_CHANGE_MASK);
        gtk_widget_realize(m_widget);
        GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_text_targets(targets, TEXT_TARGET);
        // Tells managers that look for it that this owner takes part in the saving protocol.
        gtk_target_list_add(targets, gdk_atom_intern_static_string("SAVE_TARGETS"), 0, SAVE_TARGETS_TARGET);
        int count = 0;
        GtkTargetEntry* entries = gtk_target_table_new_from_list(targets, &count);
        gtk_selection_add_targets(m_widget, GDK_SELECTION_CLIPBOARD, entries, count);
        gtk_target_table_free(entries, count);
        gtk_target_list_unref(targets);
        g_signal_connect(m_widget, "selection-get", G_CALLBACK(&Owner::OnGet), this);
        g_signal_connect(m_widget, "selection-notify-event", G_CALLBACK(&Owner::OnNotify), this);
    }

    static void OnGet(GtkWidget*, GtkSelectionData* data, guint info, guint, gpointer self)
    {
        if (info == SAVE_TARGETS_TARGET)
        {
            gtk_selection_data_set(data, gdk_atom_intern_static_string("NULL"), 32, nullptr, 0);
            return;
        }
        const std::string& text = static_cast<Owner*>(self)->m_text;
        gtk_selection_data_set_text(data, text.data(), static_cast<gint>(text.size()));
    }

    // The manager's answer: it has the text now, or could not take it.
    static gboolean OnNotify(GtkWidget*, GdkEventSelection* event, gpointer self)
    {
        auto* owner = static_cast<Owner*>(self);
        if (event->selection != ManagerSelection())
            return FALSE;
        if (owner->m_askedManager == owner->m_silentManager)
            owner->m_silentManager = 0; // late, but it answers
        if (owner->m_timeout != 0)
            owner->Finish();
        return FALSE;
    }

    static gboolean OnTimeout(gpointer self)
    {
        auto* owner = static_cast<Owner*>(self);
        owner->m_timeout = 0;
        owner->m_silentManager = owner->m_askedManager;
        owner->Finish();
        return G_SOURCE_REMOVE;
    }

    void Finish()
    {
        if (m_timeout != 0)
        {
            g_source_remove(m_timeout);
            m_timeout = 0;
        }
        if (m_handedOver)
            wxTheApp->CallAfter(std::exchange(m_handedOver, nullptr));
    }

    GtkWidget* m_widget = nullptr;
    std::string m_text; // UTF-8
    std::function<void()> m_handedOver;
    guint m_timeout = 0;              // the wait for the manager's answer, while it lasts
    unsigned long m_askedManager = 0; // the manager asked last
    unsigned long m_silentManager = 0; // a manager that did not answer in time
    static inline bool s_made = false;
};
} // namespace

namespace Clipboard
{
bool Put(const wxString& text, std::function<void()> handedOver)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return Owner::Get().Put(std::string(utf8.data(), utf8.length()), std::move(handedOver));
}

void Release()
{
    if (Owner::Made())
        Owner::Get().Release();
}
} // namespace Clipboard
