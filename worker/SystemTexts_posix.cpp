// Linux: the C library and GTK read LANGUAGE at every lookup and take it before the locale. "en"
// has no catalog anywhere, so it gives their untranslated English.

#include "worker/SystemTexts.h"

#include <wx/log.h>

#include <cstdlib>

void UseLanguageForSystemTexts(const wxString& language)
{
    setenv("LANGUAGE", language.utf8_str(), 1);
}

void LogSystemError(unsigned long code, const wxString& message)
{
    wxLogSysError(static_cast<long>(code), "%s", message);
}
