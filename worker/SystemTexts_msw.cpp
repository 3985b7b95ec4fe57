// Windows: FormatMessage follows the process's preferred UI languages, but Wine's follows only
// the thread's locale; the description is asked for in the window's language itself, and in the
// user's own where the system lacks it.

#include "worker/SystemTexts.h"

#include "worker/ToolkitTexts.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <windows.h>

namespace
{
LANGID g_language = 0; // 0: the user's
} // namespace

void UseLanguageForSystemTexts(const wxString& language)
{
    wxString name = language == "en" ? wxString("en-US") : language;
    name.Replace("_", "-");
    g_language = LANGIDFROMLCID(::LocaleNameToLCID(name.wc_str(), 0));
    const std::wstring list = name.ToStdWstring() + L'\0';
    ULONG count = 0;
    ::SetProcessPreferredUILanguages(MUI_LANGUAGE_NAME, list.c_str(), &count);
}

std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentAtStart()
{
    return {}; // the languages are the process's own, which programs it starts do not inherit
}

void LogSystemError(unsigned long code, const wxString& message)
{
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = ::FormatMessageW(flags, nullptr, code, g_language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        length = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    wxString reason = length != 0 ? wxString(text, length) : wxString::Format("%lu", code);
    ::LocalFree(text);
    reason.Trim(); // the system ends it with a line break
    wxLogError("%s", message + wxString::Format(wxGetTranslation(ToolkitTexts::kSystemReason), static_cast<long>(code), reason));
}
