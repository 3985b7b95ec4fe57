#include "app/KorvelinApp.h"

#include "app/Language.h"
#include "app/MainFrame.h"

#ifdef __WXGTK__
#include <gdk/gdk.h>
#include <glib.h>
#endif

KorvelinApp::KorvelinApp()
{
#ifdef __WXGTK__
    // Before the toolkit starts GTK, which would name the program after its file. A Wayland
    // desktop ties the window to the desktop file whose name is the window's application id,
    // which GTK takes from this name; X11 desktops compare the window's class (set below) with
    // the file's StartupWMClass.
    g_set_prgname(KORVELIN_APP_ID);
#endif
}

bool KorvelinApp::OnInit()
{
#ifdef __WXGTK__
    // Once GTK has started, which sets a class of its own from the program's name.
    gdk_set_program_class(KORVELIN_WM_CLASS);
#endif
    SetUpLanguage();
    auto* frame = new MainFrame("Korvelin");
    frame->Show(true);
    return true;
}

wxLayoutDirection KorvelinApp::GetLayoutDirection() const
{
    return LanguageDirection();
}
