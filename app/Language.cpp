#include "app/Language.h"

#include "app/PlatformLanguage.h"
#include "worker/SystemTexts.h"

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

constexpr char kEnglish[] = "en";
} // namespace

void SetUpLanguage()
{
    // The toolkit leaves the C library in the "C" locale until told otherwise: from here on the
    // platform follows the user's locale (and, on Windows, so do the native controls).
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
    // The toolkit's own choice would differ from gettext's: it prefers the locale to the
    // LANGUAGE list and falls back to another region of the same language (zh_TW to zh_CN).
    const wxString language = ChooseLanguage(translations->GetAvailableTranslations("korvelin"));
    UseLanguageForSystemTexts(language);
    if (language == kEnglish)
    {
        translations->SetLanguage(wxLANGUAGE_ENGLISH_US);
        return;
    }
    // Korvelin's catalog, added last, is searched first: it also has the few texts of the
    // toolkit that the window shows, for a language whose toolkit catalog lacks them.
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
