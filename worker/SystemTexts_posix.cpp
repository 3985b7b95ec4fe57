// Linux: the C library and GTK read LANGUAGE at every lookup and take it before the locale. "en"
// has no catalog anywhere, so it gives their untranslated English.

#include "worker/SystemTexts.h"

#include <wx/log.h>

#include <cstdlib>

namespace
{
// Written once, before any other thread starts; only read after that.
std::optional<std::string> g_languageAtStart;
} // namespace

void UseLanguageForSystemTexts(const wxString& language)
{
    if (const char* was = std::getenv("LANGUAGE"))
        g_languageAtStart = was;
    setenv("LANGUAGE", language.utf8_str(), 1);
}

std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentAtStart()
{
    return {{"LANGUAGE", g_languageAtStart}};
}

void LogSystemError(unsigned long code, const wxString& message)
{
    wxLogSysError(static_cast<long>(code), "%s", message);
}
