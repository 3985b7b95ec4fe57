// Windows: the first of the user's preferred UI languages ("de-DE", "zh-TW"), in their order,
// that Korvelin has a catalog for, tried as gettext tries a name: with its region, then without
// it. English, which has no catalog, is the program's own texts. The list is asked for here
// rather than through the toolkit, which finds none where Windows reports a version before 10
// (as Wine does).

#include "app/PlatformLanguage.h"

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
        name.Replace("-", "_");
        const wxString language = name.BeforeFirst('_').Lower();
        if (language == "en")
            return "en";
        const wxString region = name.Contains("_") ? "_" + name.AfterFirst('_').Upper() : wxString();
        for (const wxString& candidate : {language + region, language})
        {
            // Windows gives the names of resources in upper case.
            if (catalogs.Index(candidate, false) != wxNOT_FOUND)
                return candidate;
        }
    }
    return "en";
}
