// Linux: the C library and GTK read LANGUAGE at every lookup and take it before the locale. "en"
// has no catalog anywhere, so it gives their untranslated English.

#include "worker/SystemTexts.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>

namespace
{
// Written once, before any other thread starts; only read after that.
std::optional<std::string> g_languageAtStart;
bool g_serbianLatin = false;

// Serbian in the Latin script, letter for letter from the Cyrillic, as Serbian is written in both.
wxString ToSerbianLatin(const wxString& cyrillic)
{
    static const wchar_t* const latin[] = {
        L"A", L"B", L"V", L"G", L"D", L"E", L"Ž", L"Z", L"I", L"J", L"K", L"L", L"M", L"N", L"O", L"P",
        L"R", L"S", L"T", L"U", L"F", L"H", L"C", L"Č", L"Š", L"", L"", L"", L"", L"", L"", L""};
    wxString text;
    for (const wxUniChar c : cyrillic)
    {
        const unsigned v = c.GetValue();
        const bool lower = v >= 0x0430 && v <= 0x045F;
        const unsigned upper = v >= 0x0450 && v <= 0x045F ? v - 0x50 : lower ? v - 0x20 : v;
        wxString letter;
        switch (upper)
        {
        case 0x0402: letter = L"Đ"; break;
        case 0x0408: letter = L"J"; break;
        case 0x0409: letter = L"Lj"; break;
        case 0x040A: letter = L"Nj"; break;
        case 0x040B: letter = L"Ć"; break;
        case 0x040F: letter = L"Dž"; break;
        default:
            if (upper >= 0x0410 && upper <= 0x0428)
                letter = latin[upper - 0x0410];
        }
        if (letter.empty())
            text += c;
        else
            text += lower ? letter.Lower() : letter;
    }
    return text;
}
} // namespace

void UseLanguageForSystemTexts(const wxString& language)
{
    if (const char* was = std::getenv("LANGUAGE"))
        g_languageAtStart = was;
    setenv("LANGUAGE", language.utf8_str(), 1);
    g_serbianLatin = language == "sr@latin";
}

std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentAtStart()
{
    return {{"LANGUAGE", g_languageAtStart}};
}

void LogSystemError(unsigned long code, const wxString& message)
{
    // The C library has Serbian messages in the Cyrillic script alone, which it gives for Serbian
    // in the Latin script too: they are written in the window's script, in the toolkit's words
    // around them.
    if (g_serbianLatin)
    {
        const long number = static_cast<long>(code);
        wxLogError("%s", message + wxString::Format(wxGetTranslation(" (error %ld: %s)"), number,
                                                     ToSerbianLatin(wxSysErrorMsgStr(number))));
        return;
    }
    wxLogSysError(static_cast<long>(code), "%s", message);
}
