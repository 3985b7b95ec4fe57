#pragma once

#include <wx/intl.h>

// Chooses the user's language as the platform defines it (on Linux LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG; on Windows the user's UI language) and loads Korvelin's catalog and the
// toolkit's own for it. A language that Korvelin has no catalog for gets English, and then the
// toolkit's texts are English too. Call it once, before the first window is made.
void SetUpLanguage();

// The reading direction of the language chosen: right to left for Arabic, where the whole
// window mirrors.
wxLayoutDirection LanguageDirection();
