#include "app/Language.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace
{
wxLayoutDirection g_direction = wxLayout_LeftToRight;
}

void SetUpLanguage()
{
    // The toolkit leaves the C library in the "C" locale until told otherwise: the platform's
    // own texts (GTK's dialogs, the system's error messages) and, on Windows, the native controls
    // follow the user's locale from here on.
    wxUILocale::UseDefault();
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
#ifdef __WXMSW__
    // The catalogs are resources of korvelin.exe, which stays one self-contained file.
    translations->SetLoader(new wxResourceTranslationsLoader);
#else
    // Installed, the catalogs are in <prefix>/share/locale, which the toolkit searches; a
    // build tree keeps them in <build>/locale, beside the program's and the tests' folders.
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(program.GetPath() + "/../locale");
#endif
    // One language for both catalogs: where Korvelin has none, the toolkit's texts stay English
    // as well, so that no window mixes two languages. (The toolkit offers the user's own
    // language even where no catalog of it is available; Windows gives resource names in
    // another case.)
    const wxArrayString available = translations->GetAvailableTranslations("korvelin");
    const wxString language = translations->GetBestTranslation("korvelin", wxLANGUAGE_ENGLISH_US);
    if (available.Index(language, false) == wxNOT_FOUND && available.Index(language.BeforeFirst('_'), false) == wxNOT_FOUND)
    {
        translations->SetLanguage(wxLANGUAGE_ENGLISH_US);
        return;
    }
    translations->SetLanguage(language);
    translations->AddStdCatalog();
    translations->AddCatalog("korvelin");

    const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(language);
    g_direction = info != nullptr ? info->LayoutDirection : wxLayout_LeftToRight;
#ifdef __WXGTK__
    // GTK chooses the reading direction of its widgets when it starts, from a locale that the
    // toolkit had not set yet.
    gtk_widget_set_default_direction(g_direction == wxLayout_RightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
#endif
}

wxLayoutDirection LanguageDirection()
{
    return g_direction;
}
