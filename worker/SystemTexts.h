#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The system's own texts beside Korvelin's: its descriptions of errors and, on Linux, GTK's
// dialogs. Both must come in the language of the window.

// Makes them follow `language`, a catalog's name such as "de" or "zh_TW", or "en" for the
// untranslated texts. Called once, before the first window and before any worker starts.
void UseLanguageForSystemTexts(const wxString& language);

// The environment variables that UseLanguageForSystemTexts() changed for Korvelin itself, each
// with the value it had when Korvelin started (none: it was not set). A program that Korvelin
// starts gets those, the user's own, and not the window's.
std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentAtStart();

// Logs `message` with the system's number and description of the error `code` after it, as the
// toolkit's log of a system error does, the description in that language where the system has it.
void LogSystemError(unsigned long code, const wxString& message);
