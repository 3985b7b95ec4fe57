// Windows: the first of the user's preferred UI languages ("de-DE", "zh-TW"), in their order,
// that Korvelin has a catalog for, tried as gettext tries a name: with its region, then without
// it. English, which has no catalog, is the program's own texts. The list is asked for here
// rather than through the toolkit, which finds none where Windows reports a version before 10
// (as Wine does).

#include "app/PlatformLanguage.h"

#include <wx/arrstr.h>

#include <windows.h>

#include <vector>

namespace
{
std::vector<wxString> PreferredLanguages()
{
    ULONG count = 0, size = 0;
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size))
        return {};
    std::vector<wchar_t> names(size);
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size))
        return {};
    std::vector<wxString> languages;
    for (const wchar_t* name = names.data(); *name != L'\0'; name += wcslen(name) + 1)
        languages.emplace_back(name);
    return languages;
}
} // namespace

wxString ChooseLanguage(const wxArrayString& catalogs)
{
    for (wxString name : PreferredLanguages())
    {
        // "sr-Latn-RS": a script between the language and the region, of which gettext's names
        // know the Latin one of a language also written otherwise ("sr@latin").
        wxArrayString parts = wxSplit(name, '-');
        const wxString language = parts[0].Lower();
        if (language == "en")
            return "en";
        wxString modifier;
        if (parts.size() > 1 && parts[1].length() == 4)
        {
            modifier = parts[1].Lower() == "latn" ? "@latin" : wxString();
            parts.RemoveAt(1);
        }
        const wxString region = parts.size() > 1 ? "_" + parts[1].Upper() : wxString();
        for (const wxString& candidate :
             {language + region + modifier, language + modifier, language + region, language})
        {
            // Windows gives the names of resources in upper case.
            if (catalogs.Index(candidate, false) != wxNOT_FOUND)
                return candidate;
        }
    }
    return "en";
}
