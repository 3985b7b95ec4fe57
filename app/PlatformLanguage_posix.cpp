// Linux: the C library's gettext itself chooses, so that Korvelin agrees with every other
// program on the desktop, also where C libraries differ (Debian 13's ignores LANGUAGE in the
// C.UTF-8 locale, Debian 12's does not). It is asked for Korvelin's own catalog, whose header
// names its language; the English catalog, which is only a header, makes English a choice in
// a LANGUAGE list like any other.

#include "app/PlatformLanguage.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <libintl.h>

#include <cstring>

wxString ChooseLanguage(const wxArrayString& catalogs)
{
    // Where the catalogs are: <build>/locale beside the build tree's programs, or the
    // installation's <prefix>/share/locale.
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    wxString folder = program.GetPath() + "/../locale";
    if (!wxFileName::DirExists(folder))
        folder = program.GetPath() + "/../share/locale";
    bindtextdomain("korvelin", folder.fn_str());
    bind_textdomain_codeset("korvelin", "UTF-8");
    // The empty text's translation is the header of the catalog that gettext chose.
    const char* header = dgettext("korvelin", "");
    const char* field = header != nullptr ? std::strstr(header, "Language: ") : nullptr;
    if (field == nullptr)
        return "en";
    field += std::strlen("Language: ");
    const wxString language = wxString::FromUTF8(field, std::strcspn(field, "\n"));
    return catalogs.Index(language) != wxNOT_FOUND ? language : wxString("en");
}
