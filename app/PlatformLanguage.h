#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The catalog that the user's settings choose, by the platform's own rules: a name of
// `catalogs` (those Korvelin has, such as "de" or "zh_TW"), or "en" for Korvelin's untranslated
// texts. A region falls back only to its own language (de_AT to de, never zh_TW to zh_CN).
wxString ChooseLanguage(const wxArrayString& catalogs);
