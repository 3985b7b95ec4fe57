#pragma once

#include <wx/string.h>

#include <vector>

// The platform's side of the language: where the user's choice is read from, and how the
// platform's own texts are told to follow the language that Korvelin shows.

// The user's languages in order of preference, as the platform names them ("de_AT.UTF-8",
// "pt-BR"); empty where the platform asks for its untranslated texts (the "C" locale).
std::vector<wxString> PreferredLanguages();

// Makes the system's messages (and on Linux GTK's own dialogs) come in `language`, a catalog's
// name such as "de" or "zh_TW", or "en" for Korvelin's untranslated texts.
void UseForPlatformTexts(const wxString& language);
