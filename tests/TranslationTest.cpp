// The window in the user's language. The suites run these tests once for each catalog, with the
// environment a user of that language has (LANG and friends; under Wine, the same variables
// give the user's UI language), and name the catalog they expect in KORVELIN_EXPECT_LANGUAGE:
// a language of po/LINGUAS, or "en" where the program must show its English texts.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/SingleFilePanel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#else
#include <windows.h>
#endif

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace
{
using Catalog = std::map<std::string, std::string>;

std::string Unquote(const std::string& line)
{
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    std::string text;
    for (std::size_t i = first + 1; i < last; ++i)
    {
        if (line[i] == '\\' && i + 1 < last)
        {
            ++i;
            text += line[i] == 'n' ? '\n' : line[i];
        }
        else
        {
            text += line[i];
        }
    }
    return text;
}

// The msgid and msgstr pairs of po/<language>.po, read without the toolkit.
Catalog ReadCatalog(const std::string& language)
{
    Catalog catalog;
    std::ifstream po(std::string(KORVELIN_SOURCE_DIR) + "/po/" + language + ".po");
    std::string line, id, str, *current = nullptr;
    const auto flush = [&] {
        if (!id.empty())
            catalog[id] = str;
        id.clear();
        str.clear();
    };
    while (std::getline(po, line))
    {
        if (line.rfind("msgid ", 0) == 0)
        {
            flush();
            id = Unquote(line);
            current = &id;
        }
        else if (line.rfind("msgstr ", 0) == 0)
        {
            str = Unquote(line);
            current = &str;
        }
        else if (!line.empty() && line[0] == '"' && current != nullptr)
        {
            *current += Unquote(line);
        }
    }
    flush();
    return catalog;
}

// Where the control really is on the screen, as the native toolkit placed it: the portable
// positions of a mirrored window are its logical ones.
wxRect PlacedOnScreen(wxWindow* control)
{
#ifdef __WXGTK__
    GtkWidget* widget = control->GetHandle();
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    return wxRect(originX + x, originY + y, gtk_widget_get_allocated_width(widget),
                  gtk_widget_get_allocated_height(widget));
#else
    RECT r;
    ::GetWindowRect(static_cast<HWND>(control->GetHandle()), &r);
    return wxRect(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
#endif
}

// Where the native control draws the first and the last character of its text, and the part of
// it that the text is shown in, all in the control's own horizontal coordinates.
struct TextInView
{
    int firstLeft = 0, lastRight = 0, areaLeft = 0, areaRight = 0;
};
TextInView PlacedText(wxTextCtrl* box)
{
    TextInView v;
    const int last = static_cast<int>(box->GetValue().length()) - 1;
#ifdef __WXGTK__
    GtkEntry* entry = GTK_ENTRY(box->GetHandle());
    PangoLayout* layout = gtk_entry_get_layout(entry);
    int x = 0, y = 0;
    gtk_entry_get_layout_offsets(entry, &x, &y); // with the entry's scrolling
    PangoRectangle first, lastChar;
    pango_layout_index_to_pos(layout, 0, &first);
    pango_layout_index_to_pos(layout, last, &lastChar); // ASCII: byte and character indexes agree
    v.firstLeft = x + PANGO_PIXELS(first.x);
    v.lastRight = x + PANGO_PIXELS(lastChar.x + lastChar.width);
    GdkRectangle area;
    gtk_entry_get_text_area(entry, &area);
    v.areaLeft = area.x;
    v.areaRight = area.x + area.width;
#else
    const HWND edit = static_cast<HWND>(box->GetHandle());
    const LRESULT first = ::SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT lastPos = ::SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(last), 0);
    v.firstLeft = static_cast<short>(LOWORD(first));
    v.lastRight = static_cast<short>(LOWORD(lastPos)) + box->GetTextExtent(box->GetValue().Last()).x;
    RECT area;
    ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    v.areaLeft = area.left;
    v.areaRight = area.right;
#endif
    return v;
}

class TranslationTest : public KorvelinTest
{
protected:
    void SetUp() override
    {
        const char* language = std::getenv("KORVELIN_EXPECT_LANGUAGE");
        if (language == nullptr)
            GTEST_SKIP() << "run by the suites once for each language";
        m_language = language;
        if (m_language != "en")
            m_catalog = ReadCatalog(m_language);
        KorvelinTest::SetUp();
    }

    // What the user must read for an English text.
    wxString Expected(const std::string& english) const
    {
        const auto found = m_catalog.find(english);
        return wxString::FromUTF8(found == m_catalog.end() ? english : found->second);
    }

    std::string m_language;
    Catalog m_catalog;
};

TEST_F(TranslationTest, EveryTextIsTheCatalogsNoneIsCutOffAndTheDigestIsTheSame)
{
    if (m_language != "en")
    {
        ASSERT_GE(m_catalog.size(), 20u) << "po/" << m_language << ".po not found or incomplete";
    }
    const PanelControls& c = Controls();

    // A message box of the panel, first, while no file is chosen.
    wxTEST_DIALOG(Click(c.calculate), ExpectMessage(Expected("Please select a file!"), Expected("No file selected"),
                                                    wxOK | wxICON_EXCLAMATION, Panel()));

    const struct
    {
        wxWindow* control;
        const char* english;
    } texts[] = {
        {c.typeLabel, "Type:"},     {c.pathLabel, "File Path:"},   {c.resultLabel, "Result:"},
        {c.progressLabel, "Progress"}, {c.browse, "Browse..."},   {c.copy, "Copy Result"},
        {c.calculate, "Calculate"}, {c.notice, "Free file digests."}, {c.donate, "Donate"},
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE(t.english);
        const wxString expected = Expected(t.english);
        EXPECT_EQ(t.control->GetLabel(), expected);
        if (m_language != "en")
        {
            EXPECT_NE(expected, wxString(t.english)) << "not translated";
        }
        // Nothing cut off: the control is at least as wide as its text.
        EXPECT_GE(t.control->GetSize().x, t.control->GetTextExtent(expected).x);
    }

    // Not translated: the algorithm names, the title and the addresses.
    EXPECT_EQ(c.hashType->GetString(0), "MD5");
    EXPECT_EQ(c.hashType->GetString(1), "SHA1");
    EXPECT_EQ(c.hashType->GetValue(), "MD5");
    EXPECT_EQ(Frame()->GetTitle(), "Korvelin");
    EXPECT_EQ(c.home->GetLabel(), c.home->GetURL());
    EXPECT_EQ(c.donate->GetURL(), c.home->GetURL() + "donate.html");

    // The layout holds: the fitted minimum takes in the longer texts, and the window still opens
    // 550 device-independent pixels wide where that is wider.
    MainFrame* frame = Frame();
    EXPECT_EQ(frame->GetMinSize(), frame->GetSizer()->ComputeFittingWindowSize(frame));
    EXPECT_EQ(frame->GetSize().x, std::max(frame->FromDIP(550), frame->GetMinSize().x));

    const std::string path = MakeFile("translated", 70000);
    Calculate(path, "SHA1");
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("SHA1", path));

    // The whole digest is in view, as the native control draws it: nothing scrolled away at
    // either end, however long the labels and buttons beside it are in this language.
    ASSERT_EQ(c.result->GetValue().length(), 40u);
    const TextInView v = PlacedText(c.result);
    std::printf("digest drawn from %d to %d in a box showing %d to %d\n", v.firstLeft, v.lastRight, v.areaLeft,
                v.areaRight);
    EXPECT_GE(v.firstLeft, v.areaLeft) << "the first digits are out of sight";
    EXPECT_LE(v.lastRight, v.areaRight) << "the last digits are out of sight";
}

// In a right-to-left language the whole window mirrors, as each toolkit does it: each label is
// right of its field and each button left of its field; the path and the digest still read left
// to right.
TEST_F(TranslationTest, ARightToLeftLanguageMirrorsTheWindow)
{
    if (m_language != "ar")
        GTEST_SKIP() << "for the right-to-left language";
    const PanelControls& c = Controls();
    EXPECT_EQ(Frame()->GetLayoutDirection(), wxLayout_RightToLeft);
    const auto left = [](wxWindow* w) { return PlacedOnScreen(w).GetLeft(); };
    const auto right = [](wxWindow* w) { return PlacedOnScreen(w).GetRight(); };
    EXPECT_GT(left(c.typeLabel), right(c.hashType));
    EXPECT_GT(left(c.pathLabel), right(c.path));
    EXPECT_GT(left(c.resultLabel), right(c.result));
    EXPECT_GT(left(c.progressLabel), right(c.gauge));
    EXPECT_LT(right(c.browse), left(c.path));
    EXPECT_LT(right(c.copy), left(c.result));
    EXPECT_LT(right(c.calculate), left(c.gauge));
    EXPECT_GT(left(c.notice), right(c.home)) << "the notice row starts at the right";
    EXPECT_EQ(c.path->GetLayoutDirection(), wxLayout_LeftToRight);
    EXPECT_EQ(c.result->GetLayoutDirection(), wxLayout_LeftToRight);
}

// The toolkit's own words come in the same language: its log box, with its caption, and the
// message of its file class, in German; in English where Korvelin has no catalog.
TEST_F(TranslationTest, TheToolkitsOwnLogBoxSpeaksTheSameLanguage)
{
    if (m_language != "de" && m_language != "en")
        GTEST_SKIP() << "checked in German and in English";
    const wxString appName = wxTheApp->GetAppDisplayName();
    wxTheApp->SetAppDisplayName("Korvelin");
    wxLogGui box;
    wxLog* previous = wxLog::SetActiveTarget(&box);
    const std::string missing = TempPath("missing");
    {
        wxFile file;
        EXPECT_FALSE(file.Open(missing));
    }
    const bool german = m_language == "de";
    wxTEST_DIALOG(box.Flush(), ExpectMessage(german ? "Kann Datei" : "can't open file", german ? "Korvelin Fehler"
                                                                                           : "Korvelin Error",
                                             wxOK | wxICON_ERROR, nullptr)
                                   .Containing());
    wxLog::SetActiveTarget(previous);
    wxTheApp->SetAppDisplayName(appName);
}
} // namespace
