// Windows: the user's preferred UI languages, in their order ("de-DE", "zh-TW"). Asked for here
// rather than through the toolkit, which finds none where Windows reports a version before 10
// (as Wine does).

#include "app/PlatformLanguage.h"

#include <windows.h>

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
