// Windows: the user's preferred UI languages, in their order ("de-DE", "zh-TW").

#include "app/PlatformLanguage.h"

#include <wx/uilocale.h>

#include <windows.h>

std::vector<wxString> PreferredLanguages()
{
    const wxVector<wxString> preferred = wxUILocale::GetPreferredUILanguages();
    return std::vector<wxString>(preferred.begin(), preferred.end());
}

void UseForPlatformTexts(const wxString& language)
{
    // The system's messages (FormatMessage) follow the process's preferred UI languages, in
    // every thread, the worker's among them.
    wxString name = language == "en" ? wxString("en-US") : language;
    name.Replace("_", "-");
    const std::wstring list = name.ToStdWstring() + L'\0';
    ULONG count = 0;
    ::SetProcessPreferredUILanguages(MUI_LANGUAGE_NAME, list.c_str(), &count);
}
