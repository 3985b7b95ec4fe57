#pragma once

#include <wx/string.h>

#include <vector>

// Where the platform keeps the user's choice of language.

// The user's languages in order of preference, as the platform names them ("de_AT.UTF-8",
// "pt-BR"); empty where the platform asks for its untranslated texts (the "C" locale).
std::vector<wxString> PreferredLanguages();
