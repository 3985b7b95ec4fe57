// The window in the user's language. The suites run these tests once for each catalog, with the
// environment a user of that language has (LANG and friends; under Wine, the same variables
// give the user's UI language), and name the catalog they expect in KORVELIN_EXPECT_LANGUAGE:
// a language of po/LINGUAS, or "en" where the program must show its English texts.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/Platform.h"
#include "panel/SingleFilePanel.h"
#include "panel/Texts.h"
#include "worker/FileNameText.h"
#include "worker/UserText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/translation.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#else
#include <windows.h>
#endif

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
        wxControl* control;
        const char* english;
    } texts[] = {
        {c.typeLabel, "&Type:"},     {c.pathLabel, "&File Path:"},   {c.resultLabel, "&Result:"},
        {c.progressLabel, "Progress"}, {c.browse, "&Browse..."},     {c.copy, "Co&py Result"},
        {c.calculate, "&Calculate"}, {c.notice, "Free file digests."}, {c.donate, "Donate"},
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
        const wxString shown = wxControl::RemoveMnemonics(expected);
        EXPECT_EQ(t.control->GetLabelText(), shown);
        EXPECT_GE(t.control->GetSize().x, t.control->GetTextExtent(shown).x);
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
    if (m_language != "ar" && m_language != "fa" && m_language != "he")
        GTEST_SKIP() << "for the right-to-left languages";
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

// What a message box showed, read as it was shown; the box is closed with OK.
class ReadMessage : public wxExpectModalBase<wxMessageDialog, ReadMessage>
{
public:
    ReadMessage(wxString* message, wxString* caption) : m_message(message), m_caption(caption)
    {
        m_description = "a message box";
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_message = dialog->GetMessage();
        *m_caption = dialog->GetCaption();
        return wxID_OK;
    }

private:
    wxString* m_message;
    wxString* m_caption;
};

// The system's own words for a file that is not there, in English.
#ifdef __WXGTK__
const wxString kNoSuchFile = "No such file or directory";
const wxString kNoSuchFileGerman = wxString::FromUTF8("Datei oder Verzeichnis nicht gefunden");
#else
const wxString kNoSuchFile = "File not found.";
const wxString kNoSuchFileGerman = "Datei nicht gefunden.";
#endif

// The languages that the system has no error messages in, where its reason stays English: the
// C library has no Arabic, Bengali, Estonian, Basque, Persian, Hebrew, Hindi, Georgian, Latvian,
// Romanian or Thai catalog, and Wine has no Bulgarian, Bengali, Greek, Estonian, Basque, Persian,
// Galician, Hebrew, Hindi, Indonesian, Georgian, Latvian, Thai or Vietnamese messages.
bool SystemLacksMessagesIn(const std::string& language)
{
#ifdef __WXGTK__
    for (const char* lacking : {"ar", "bn", "et", "eu", "fa", "he", "hi", "ka", "lv", "ro", "th"})
        if (language == lacking)
            return true;
    return false;
#else
    for (const char* lacking : {"bg", "bn", "el", "et", "eu", "fa", "gl", "he", "hi", "id", "ka", "lv", "th", "vi"})
        if (language == lacking)
            return true;
    return false;
#endif
}

// The toolkit's log box speaks the window's language, and so does the system's reason in it:
// the whole text is what the window's catalog makes, the path isolated in it, and the reason is
// the system's in that language (in English where the window is English, whatever the locale).
TEST_F(TranslationTest, TheLogBoxAndTheSystemsReasonSpeakTheWindowsLanguage)
{
    const wxString appName = wxTheApp->GetAppDisplayName();
    wxTheApp->SetAppDisplayName("Korvelin");
    wxLogGui box;
    wxLog* previous = wxLog::SetActiveTarget(&box);
    const std::string missing = TempPath("gone");
    SetPathThenReplace(missing); // chosen, then removed by another program
    WorkerEventLog log(Panel());
    wxString message, caption;
    // The box comes when the log is flushed, at the next idle time or at the latest here.
    wxTEST_DIALOG(
        {
            Click(Controls().calculate);
            EXPECT_TRUE(WaitFor([&] { return log.Finished(); }));
            box.Flush();
        },
        ReadMessage(&message, &caption));
    wxLog::SetActiveTarget(previous);
    wxTheApp->SetAppDisplayName(appName);

    EXPECT_EQ(caption, wxString::Format(Expected("%s Error"), "Korvelin"));
    const wxString opening = WithName(Expected("can't open file '%s'"), missing);
    const wxString reasonFormat = Expected(" (error %ld: %s)");
    const wxString reasonStart = reasonFormat.BeforeFirst('%');
    ASSERT_TRUE(message.StartsWith(opening + reasonStart)) << message.utf8_str().data();
    const wxString reason = message.Mid(opening.length() + reasonStart.length());
    if (m_language == "en")
    {
        EXPECT_EQ(message, opening + wxString::Format(" (error %ld: %s)", 2L, kNoSuchFile));
    }
    else if (m_language == "de")
    {
        EXPECT_EQ(message, opening + wxString::Format(reasonFormat, 2L, kNoSuchFileGerman));
    }
    else if (!SystemLacksMessagesIn(m_language))
    {
        EXPECT_EQ(reason.Find(kNoSuchFile), wxNOT_FOUND) << "the system's reason is in English: " << message.utf8_str().data();
    }
    if (m_language == "sr@latin")
    {
        // Serbian is written in two scripts; the window's is the Latin one.
        const bool cyrillic = std::any_of(message.begin(), message.end(), [](wxUniChar c) {
            return c.GetValue() >= 0x0400 && c.GetValue() <= 0x04FF;
        });
        EXPECT_FALSE(cyrillic) << "the Latin window shows Cyrillic: " << message.utf8_str().data();
    }
}

// A path in a message is isolated from the words around it: an Arabic sentence that begins with
// a Latin path still reads from the right, and an Arabic file name in an English sentence moves
// none of its words. Read from the box as it is shown.
TEST_F(TranslationTest, APathInAMessageLeavesTheSentencesDirectionAlone)
{
    if (m_language != "ar" && m_language != "en")
        GTEST_SKIP() << "checked in Arabic and in English";
    const bool arabic = m_language == "ar";
    // Made through the toolkit, which gives Windows the name in UTF-16.
    const wxString path = wxString::FromUTF8(TempPath(arabic ? "holiday-photos.tar" : "\xd8\xb5\xd9\x88\xd8\xb1.tar"));
    {
        wxFile empty;
#ifdef __WXMSW__
        // Wine writes a name in the Unix locale's code set, which in "C" has no Arabic letters.
        wxLogNull wineCannotNameIt;
        if (!empty.Create(path))
            GTEST_SKIP() << "no Arabic file name in this locale under Wine";
#else
        ASSERT_TRUE(empty.Create(path));
#endif
    }
    const wxString expected = wxString(arabic ? wchar_t(0x200F) : wchar_t(0x200E)) +
                              wxString::Format(Expected("\"%s\" is empty, so there is nothing to calculate."),
                                               wxString(wchar_t(0x2068)) + FileNameText(path) +
                                                   wxString(wchar_t(0x2069)));
#ifdef __WXGTK__
    // Shown for real, and read from GTK's own label once it is on the screen.
    struct Shown
    {
        wxString text;
        bool read = false, rightToLeft = false;
        int firstLeft = 0, firstRight = 0, lastLeft = 0, lastRight = 0, lineLeft = 0, lineRight = 0, lastLineLeft = 0, lastLineRight = 0;
    } shown;
    wxTimer reader;
    reader.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr && !shown.read; w = w->next)
        {
            if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                continue;
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(w->data));
            GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
            for (GList* l = labels; l != nullptr; l = l->next)
            {
                if (!GTK_IS_LABEL(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data)))
                    continue;
                const wxString text = wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(l->data)));
                if (text.Find(wchar_t(0x2068)) == wxNOT_FOUND)
                    continue;
                PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(l->data));
                shown.text = text;
                shown.rightToLeft = pango_layout_get_line_readonly(layout, 0)->resolved_dir == PANGO_DIRECTION_RTL;
                // Where the first and the last visible characters are drawn: the opening quote
                // and the full stop.
                const char* utf8 = pango_layout_get_text(layout);
                const int firstIndex = static_cast<int>(g_utf8_next_char(utf8) - utf8); // after the mark
                const int lastIndex = static_cast<int>(g_utf8_prev_char(utf8 + std::strlen(utf8)) - utf8);
                PangoRectangle first, last, ink, logical;
                pango_layout_index_to_pos(layout, firstIndex, &first);
                pango_layout_index_to_pos(layout, lastIndex, &last);
                // The full stop is on the last line, where the box wraps the message.
                PangoRectangle lastInk, lastLogical;
                pango_layout_line_get_pixel_extents(pango_layout_get_line_readonly(layout, 0), &ink, &logical);
                pango_layout_line_get_pixel_extents(
                    pango_layout_get_line_readonly(layout, pango_layout_get_line_count(layout) - 1), &lastInk, &lastLogical);
                // A character written from the right has a negative width.
                shown.firstLeft = PANGO_PIXELS(std::min(first.x, first.x + first.width));
                shown.firstRight = PANGO_PIXELS(std::max(first.x, first.x + first.width));
                shown.lastLeft = PANGO_PIXELS(std::min(last.x, last.x + last.width));
                shown.lastRight = PANGO_PIXELS(std::max(last.x, last.x + last.width));
                shown.lineLeft = logical.x;
                shown.lineRight = logical.x + logical.width;
                shown.lastLineLeft = lastLogical.x;
                shown.lastLineRight = lastLogical.x + lastLogical.width;
                shown.read = true;
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
                break;
            }
            g_list_free(labels);
        }
        g_list_free(windows);
    });
    reader.Start(20);
    {
        AllowRealDialogs realDialog;
        Calculate(path, "MD5");
        ASSERT_TRUE(WaitFor([&] { return shown.read; }));
    }
    reader.Stop();
    EXPECT_EQ(shown.text, expected);
    EXPECT_EQ(shown.rightToLeft, arabic);
    std::printf("opening quote from %d to %d, full stop from %d to %d, line from %d to %d\n", shown.firstLeft,
                shown.firstRight, shown.lastLeft, shown.lastRight, shown.lineLeft, shown.lineRight);
    if (arabic)
    {
        // Read from the right: the sentence begins at the right end, its full stop ends it at the left.
        EXPECT_GE(shown.firstRight, shown.lineRight - 1);
        EXPECT_LE(shown.lastLeft, shown.lastLineLeft + 1);
    }
    else
    {
        EXPECT_LE(shown.firstLeft, shown.lineLeft + 1);
        EXPECT_GE(shown.lastRight, shown.lastLineRight - 1);
    }
#else
    wxString message, caption;
    SetPath(path);
    WorkerEventLog log(Panel());
    wxTEST_DIALOG(
        {
            Click(Controls().calculate);
            ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
        },
        ReadMessage(&message, &caption));
    EXPECT_EQ(message, expected);
    EXPECT_EQ(caption, Expected("Cannot calculate"));
#endif
}

// A name is shown as its characters are, in the path box and in every message: a control
// character, a line break and a character that steers the writing direction do not act but show
// as their code points, so that no name passes for another and a name's own end of an isolate
// does not end the message's. The file that is read is still the one chosen.
TEST_F(TranslationTest, ANameIsShownInTheOrderOfItsCharacters)
{
    if (m_language != "ar" && m_language != "en")
        GTEST_SKIP() << "checked in Arabic and in English";
    const struct
    {
        std::string name; // the bytes of the name on Linux, its UTF-8 on Windows
        const char* shown;
        bool onWindows;
    } cases[] = {
        {"invoice\xe2\x80\xae" "fdp.exe", "invoice<U+202E>fdp.exe", true}, // RIGHT-TO-LEFT OVERRIDE
        {"\xe2\x81\xa8" "a\xe2\x81\xa9" "b\xe2\x81\xa9", "<U+2068>a<U+2069>b<U+2069>", true}, // isolates
        {"\xe2\x80\x8fm\xe2\x80\x8e\xd8\x9c\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7",
         "<U+200F>m<U+200E><U+061C><U+202A><U+202B><U+202C><U+202D><U+2066><U+2067>", true},
        {"two\nlines\r\t\x7f", "two<U+000A>lines<U+000D><U+0009><U+007F>", false},
        // Characters with no glyph of their own: zero-width spaces and joiners, the soft hyphen,
        // the byte-order mark, a variation selector, fillers and a tag (outside the 16-bit range).
        {"report\xe2\x80\x8b.pdf", "report<U+200B>.pdf", true},
        {"a\xe2\x80\x8c" "b\xe2\x80\x8d" "c\xe2\x81\xa0" "d\xef\xbb\xbf" "e\xc2\xad" "f",
         "a<U+200C>b<U+200D>c<U+2060>d<U+FEFF>e<U+00AD>f", true},
        {"ok\xef\xb8\x8f\xe3\x85\xa4\xe1\xa0\x8e\xf3\xa0\x81\x81", "ok<U+FE0F><U+3164><U+180E><U+E0041>", true},
        {"caf\xe9.bin", "caf\xef\xbf\xbd.bin", false}, // Latin-1, not UTF-8: U+FFFD as GTK shows it
        // A combining mark with nothing before it to be drawn on, first in the name, and a name
        // of marks alone; letters with their marks, composed or not, stay as they are.
        {"\xcc\x81" "abc", "<U+0301>abc", true},
        {"\xcc\x81\xcc\x88\xe2\x83\x9d", "<U+0301><U+0308><U+20DD>", true},
        {"e\xcc\x81t\xc3\xa9-\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80",
         "e\xcc\x81t\xc3\xa9-\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80", true},
        // Characters drawn as blank space: the no-break space, the ideographic space, the blank
        // Braille pattern, the object replacement character.
        {"\xc2\xa0\xe3\x80\x80\xe2\xa0\x80\xef\xbf\xbc", "<U+00A0><U+3000><U+2800><U+FFFC>", true},
    };
    const wxString folder = wxString::FromUTF8(TempPath(""));
    const wxString mark(m_language == "ar" ? wchar_t(0x200F) : wchar_t(0x200E));
    const wxString isolate(wchar_t(0x2068)), pop(wchar_t(0x2069));
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
#ifdef __WXMSW__
        if (!c.onWindows)
            continue; // no such name on Windows
        const wxString path = folder + wxString::FromUTF8(c.name);
#else
        const wxString path(std::string(TempPath(c.name)).c_str(), *wxConvFileName);
#endif
        const std::string content = "Korvelin " + std::to_string(++index);
        {
            wxFile file;
#ifdef __WXMSW__
            // Wine writes a name in the Unix locale's code set, which in "C" has none of these.
            wxLogNull wineCannotNameIt;
            if (!file.Create(path))
                continue;
#else
            ASSERT_TRUE(file.Create(path));
#endif
            ASSERT_TRUE(file.Write(content.data(), content.size()));
        }
        const std::string same = MakeFile("plain-" + std::to_string(index), 0);
        std::ofstream(same, std::ios::binary) << content;
        const wxString shown = folder + wxString::FromUTF8(c.shown);

        const WorkerEventLog& log = Calculate(path, "SHA1");
        ASSERT_TRUE(log.Finished());
        EXPECT_EQ(Controls().path->GetValue(), shown);
        EXPECT_EQ(Controls().result->GetValue(), ReferenceDigest("SHA1", same)) << "another file was read";

        // Korvelin's own message, and the toolkit's words for a file that cannot be opened.
        ASSERT_TRUE(wxFile(path, wxFile::write).IsOpened()); // now empty
        wxString message, caption;
        WorkerEventLog emptied(Panel());
        wxTEST_DIALOG(
            {
                Click(Controls().calculate);
                ASSERT_TRUE(WaitFor([&] { return emptied.Finished(); }));
            },
            ReadMessage(&message, &caption));
        EXPECT_EQ(message, mark + wxString::Format(Expected("\"%s\" is empty, so there is nothing to calculate."),
                                                  isolate + shown + pop));
        ASSERT_TRUE(wxRemoveFile(path));
        WorkerEventLog removed(Panel());
        Click(Controls().calculate);
        ASSERT_TRUE(WaitFor([&] { return removed.Finished(); }));
        const std::vector<LoggedMessage> logged = TakeLoggedMessages();
        ASSERT_EQ(logged.size(), 1u);
        const wxString opening = mark + wxString::Format(Expected("can't open file '%s'"), isolate + shown + pop);
        EXPECT_TRUE(logged[0].text.StartsWith(opening)) << logged[0].text.utf8_str().data();
    }
}

#ifdef __WXGTK__
// The value of the variable in this process's environment as it was started, before Korvelin
// changed its own.
std::optional<std::string> StartValue(const std::string& name)
{
    std::ifstream start("/proc/self/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(start)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (at < all.size())
    {
        const std::size_t end = all.find('\0', at);
        const std::string entry = all.substr(at, end - at);
        if (entry.rfind(name + "=", 0) == 0)
            return entry.substr(name.size() + 1);
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return std::nullopt;
}

// A link opens the user's own default browser (here a program that records its environment and
// its arguments, made the default for web addresses in the desktop's own way), and that browser
// gets the environment Korvelin was started with: the user's languages, not the one Korvelin
// set for itself so that the system's texts in its window follow the window's language.
TEST_F(TranslationTest, TheBrowserGetsTheUsersEnvironmentNotKorvelinsLanguage)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(config != nullptr && data != nullptr) << "the suite gives this test a desktop of its own";
    const std::optional<std::string> atStart = StartValue("LANGUAGE");
    const char* own = std::getenv("LANGUAGE");
    ASSERT_TRUE(own != nullptr && (!atStart || *atStart != own)) << "Korvelin did not set a language of its own";

    const std::filesystem::path applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(config);
    const std::string record = TempPath("browser-record");
    const std::string browser = TempPath("browser.sh");
    std::ofstream(browser) << "#!/bin/sh\n{ printf 'ARGUMENT=%s\\0' \"$*\"; env -0; } >'" << record << ".new'\n"
                           << "mv '" << record << ".new' '" << record << "'\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    std::ofstream(applications / "korvelin-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" << browser
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(std::filesystem::path(config) / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=korvelin-test-browser.desktop\n"
        << "x-scheme-handler/http=korvelin-test-browser.desktop\n";

    ClickWithMouse(Controls().home);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(record); }, 20s)) << "the browser was not started";
    std::ifstream recorded(record, std::ios::binary);
    std::map<std::string, std::string> environment;
    std::string entry;
    while (std::getline(recorded, entry, '\0'))
    {
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos)
            environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    EXPECT_EQ(environment["ARGUMENT"], Texts::kSiteUrl.ToStdString());
    const auto language = environment.find("LANGUAGE");
    const std::optional<std::string> given =
        language == environment.end() ? std::nullopt : std::optional<std::string>(language->second);
    EXPECT_EQ(given, atStart) << "Korvelin's own LANGUAGE is " << own;
    EXPECT_EQ(environment["LANG"], StartValue("LANG").value_or(""));
}
#endif
} // namespace
