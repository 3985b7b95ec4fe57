#pragma once

#include <wx/intl.h>

// Chooses the user's language as gettext does (on Linux gettext itself chooses) and loads
// Korvelin's catalog and the toolkit's own for it. On Linux that is the first of the LANGUAGE list (else the locale of LC_ALL, LC_MESSAGES
// or LANG) that Korvelin has a catalog for, with "C" and "POSIX" meaning untranslated English; on
// Windows the first of the user's preferred UI languages. A region falls back only to its own
// language (de_AT to de, never zh_TW to zh_CN); where none of them has a catalog, the window is
// English. The platform's own texts (the system's error messages, GTK's dialogs) are then made to
// follow the same choice, so that no window mixes two languages. Call it once, before the first
// window is made and before any other thread starts.
void SetUpLanguage();

// The reading direction of the language chosen: right to left for Arabic, where the whole
// window mirrors.
wxLayoutDirection LanguageDirection();
