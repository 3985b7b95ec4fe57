// Linux: gettext's own order. The locale of messages (LC_ALL, else LC_MESSAGES, else LANG, as
// the C library took it) and, unless that is "C", the LANGUAGE list before it.

#include "app/PlatformLanguage.h"

#include <wx/arrstr.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

std::vector<wxString> PreferredLanguages()
{
    // As the C library set it from the environment: a locale that is not installed leaves "C",
    // and then gettext too ignores LANGUAGE.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        return {};
    const char* list = std::getenv("LANGUAGE");
    if (list == nullptr || *list == '\0')
        return {wxString(messages)};
    std::vector<wxString> languages;
    for (const wxString& language : wxSplit(list, ':', '\0'))
    {
        if (!language.empty())
            languages.push_back(language);
    }
    return languages;
}
