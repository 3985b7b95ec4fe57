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
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstring>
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
        return owner;
    }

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
        m_owning = true;
        // GDK's Wayland backend offers the text through a data source that it makes when targets
        // are added to the owner, and drops once another program has taken the clipboard: the
        // targets are added anew on every copy, after the clipboard is taken, as GTK's own
        // clipboard does. (Added once, a copy after another program's would offer nothing.)
        gtk_selection_clear_targets(m_widget, GDK_SELECTION_CLIPBOARD);
        gtk_selection_add_targets(m_widget, GDK_SELECTION_CLIPBOARD, m_targets, m_targetCount);
#ifdef GDK_WINDOWING_WAYLAND
        if (GDK_IS_WAYLAND_DISPLAY(display))
        {
            // A compositor that refuses the offer cancels it, and GDK then gives the clipboard up.
            gdk_display_sync(display);
            if (gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD) != window)
                return false;
        }
#endif

        const unsigned long manager = ManagerWindow(display);
        m_handedOver = std::move(handedOver);
        if (manager == 0 || manager == m_silentManager)
        {
            Finish();
            return true;
        }
        m_askedManager = manager;
        // No list of targets: the manager saves all that the owner offers, as GTK's clipboard asks.
        gdk_display_store_clipboard(display, window, time, nullptr, 0);
        m_timeout = g_timeout_add(HAND_OVER_LIMIT_MS, &Owner::OnTimeout, this);
        return true;
    }

    // The time that the owner in this process took the clipboard with, as it tells any program
    // that asks for TIMESTAMP; asked of GTK directly, which answers at once for an owner of its own.
    bool TakenAt(guint32& time)
    {
        m_timestamp = 0;
        m_timestampKnown = false;
        gtk_selection_convert(m_widget, GDK_SELECTION_CLIPBOARD, gdk_atom_intern_static_string("TIMESTAMP"),
                              GDK_CURRENT_TIME);
        time = m_timestamp;
        return m_timestampKnown;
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
#ifdef GDK_WINDOWING_X11
        // Tells managers that look for it that this owner takes part in the saving protocol,
        // which exists on X11 only: elsewhere it would be offered as a type of data.
        if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(m_widget)))
            gtk_target_list_add(targets, gdk_atom_intern_static_string("SAVE_TARGETS"), 0, SAVE_TARGETS_TARGET);
#endif
        m_targets = gtk_target_table_new_from_list(targets, &m_targetCount);
        gtk_target_list_unref(targets);
        // A selectable label that takes the focus, as a message's text does when the message
        // appears, selects its text and offers it as the primary selection. GDK's Wayland
        // backend keeps one list of offered types for all selections and empties it for that
        // offer; on a compositor without primary selections (weston) nothing refills it, and
        // every request for the copied text is then refused. The message after a copy leaves
        // its text unselected.
        g_object_set(gtk_settings_get_for_screen(gtk_widget_get_screen(m_widget)), "gtk-label-select-on-focus", FALSE, nullptr);
        g_signal_connect(m_widget, "selection-get", G_CALLBACK(&Owner::OnGet), this);
        g_signal_connect(m_widget, "selection-request-event", G_CALLBACK(&Owner::OnRequest), this);
        g_signal_connect(m_widget, "selection-clear-event", G_CALLBACK(&Owner::OnClear), this);
        g_signal_connect(m_widget, "selection-notify-event", G_CALLBACK(&Owner::OnNotify), this);
        g_signal_connect(m_widget, "selection-received", G_CALLBACK(&Owner::OnReceived), this);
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

    // A request that the server passed on before another program took the clipboard over,
    // handled after the takeover: GTK, which no longer owns the clipboard, would leave it
    // unanswered, and the program that asked would wait for its own time-out (thirty seconds
    // for a GTK program). It is told that there is nothing, and asks the new owner next time.
    static gboolean OnRequest(GtkWidget* widget, GdkEventSelection* event, gpointer self)
    {
        if (event->selection != GDK_SELECTION_CLIPBOARD || static_cast<Owner*>(self)->m_owning)
            return FALSE;
        gdk_selection_send_notify_for_display(gtk_widget_get_display(widget), event->requestor, event->selection,
                                              event->target, GDK_NONE, event->time);
        return TRUE;
    }

    static gboolean OnClear(GtkWidget*, GdkEventSelection* event, gpointer self)
    {
        if (event->selection == GDK_SELECTION_CLIPBOARD)
            static_cast<Owner*>(self)->m_owning = false;
        return FALSE;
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

    static void OnReceived(GtkWidget*, GtkSelectionData* data, guint, gpointer self)
    {
        auto* owner = static_cast<Owner*>(self);
        // A 32-bit item is held in a long, as Xlib holds it.
        if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("TIMESTAMP") ||
            gtk_selection_data_get_format(data) != 32 ||
            gtk_selection_data_get_length(data) < static_cast<gint>(sizeof(gulong)))
            return;
        gulong time = 0;
        std::memcpy(&time, gtk_selection_data_get_data(data), sizeof time);
        owner->m_timestamp = static_cast<guint32>(time);
        owner->m_timestampKnown = true;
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
    GtkTargetEntry* m_targets = nullptr; // what a copy offers
    gint m_targetCount = 0;
    std::string m_text; // UTF-8
    bool m_owning = false;                // whether GTK answers for the clipboard
    guint32 m_timestamp = 0;              // the answer that TakenAt() asked for
    bool m_timestampKnown = false;
    std::function<void()> m_handedOver;
    guint m_timeout = 0;              // the wait for the manager's answer, while it lasts
    unsigned long m_askedManager = 0; // the manager asked last
    unsigned long m_silentManager = 0; // a manager that did not answer in time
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
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    // A Wayland compositor ends an offer with the process, and answers for it.
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    // What a text box or a message copied with the keyboard or its menu is on GTK's own
    // clipboard, which GTK hands to the clipboard manager once its main loop has ended. By then
    // the clipboard has been given up below, and there would be nothing to hand over: it is
    // handed over now. (Nothing happens where GTK's clipboard does not hold the clipboard, or
    // no manager runs.)
    gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Atom clipboard = gdk_x11_atom_to_xatom_for_display(display, GDK_SELECTION_CLIPBOARD);
    GdkWindow* owner = gdk_x11_window_lookup_for_display(display, XGetSelectionOwner(x, clipboard));
    guint32 takenAt = GDK_CURRENT_TIME;
    if (owner == nullptr || !Owner::Get().TakenAt(takenAt))
        return;
    // With the time it was taken with: a manager that has taken the clipboard over since, at a
    // later time, keeps it even if this process has not yet heard of it. Given up behind GTK's
    // back, which still answers for the text: a request that the server passed on before it
    // took the clipboard away is in the queue once the server has answered a round trip, and
    // is answered here. A program left without an answer waits for its own time-out, thirty
    // seconds for a GTK program, and a clipboard manager that polls hears nothing of the
    // clipboard meanwhile.
    XSetSelectionOwner(x, clipboard, None, takenAt);
    gdk_display_sync(display);
    while (GdkEvent* event = gdk_display_get_event(display))
    {
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    // Then GTK is told that it has lost the clipboard, as the server tells an owner whose
    // clipboard another program takes: it would otherwise hand the clipboard over again when its
    // main loop ends, with nobody holding it.
    GdkEvent* clear = gdk_event_new(GDK_SELECTION_CLEAR);
    clear->selection.window = GDK_WINDOW(g_object_ref(owner));
    clear->selection.selection = GDK_SELECTION_CLIPBOARD;
    clear->selection.time = takenAt;
    gtk_main_do_event(clear);
    gdk_event_free(clear);
    XFlush(x);
#endif
}
} // namespace Clipboard
