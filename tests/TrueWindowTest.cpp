// What the window shows is true, tried as a user tries it on the X server: real drags from a
// second program, file names that are not UTF-8, a choice changed before or after a digest,
// the keyboard and the labels that assistive technologies read.

#include "tests/Fixture.h"
#include "tests/GtkUser.h"

#include "app/MainFrame.h"
#include "panel/SingleFilePanel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace
{
using TrueWindowGtkTest = KorvelinTest;

std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.')
        {
            uri += static_cast<char>(c);
        }
        else
        {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Moves the real pointer to the point in small steps, running the event loop meanwhile: this
// program is the drop target, and answers the drag's messages as the pointer goes.
void MovePointerTo(wxUIActionSimulator& mouse, const wxPoint& to)
{
    const wxPoint from = wxGetMousePosition();
    constexpr int steps = 16;
    for (int i = 1; i <= steps; ++i)
    {
        const wxPoint p = from + wxPoint((to.x - from.x) * i / steps, (to.y - from.y) * i / steps);
        mouse.MouseMove(p);
        WaitFor([p] { return wxGetMousePosition() == p; }, 1s);
        PumpEvents();
    }
}

// Drags the files from a second X client (a GTK window at the top-left corner, as a file
// manager offers them: text/uri-list) onto the middle of the control with the real pointer and
// drops them; returns what the drag source was told: "accepted" or "refused".
std::string DragFilesOnto(wxWindow* target, const std::vector<std::string>& paths, const std::string& readyFile)
{
    std::remove(readyFile.c_str());
    std::string command = "/usr/bin/python3 '" KORVELIN_SOURCE_DIR "/tests/drag_source.py' '" + readyFile + "'";
    for (const std::string& path : paths)
        command += " '" + FileUri(path) + "'";
    auto output = std::make_shared<std::string>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread source([command, output, done] {
        *output = RunCommand(command + " 2>/dev/null");
        *done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return FileExists(readyFile); }, 20s)) << "the drag source did not start";

    wxUIActionSimulator mouse;
    MovePointerTo(mouse, wxPoint(60, 60));
    mouse.MouseDown();
    const wxRect rect = target->GetScreenRect();
    MovePointerTo(mouse, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    for (int i = 0; i < 10; ++i)
        PumpEvents();
    mouse.MouseUp();
    EXPECT_TRUE(WaitFor([&] { return done->load(); }, 20s)) << "the drag did not end";
    if (!done->load())
    {
        source.detach();
        return "hung";
    }
    source.join();
    return output->substr(0, output->find('\n'));
}

TEST_F(TrueWindowGtkTest, AFileDraggedFromAnotherProgramIsTakenWhereverItIsDropped)
{
    const PanelControls& c = Controls();
    const std::string one = MakeFile("one", 100), two = MakeFile("two", 200);
    const std::string folder = TempPath("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    const std::vector<std::pair<const char*, wxWindow*>> places = {
        {"path box", c.path}, {"result box", c.result}, {"Type list", c.hashType},
        {"label", c.pathLabel}, {"button", c.browse}, {"gauge", c.gauge}};
    const struct
    {
        const char* what;
        std::vector<std::string> paths;
        bool taken;
    } drops[] = {{"one file", {one}, true}, {"a folder", {folder}, false}, {"two files", {two, one}, true}};

    for (const auto& place : places)
    {
        for (const auto& drop : drops)
        {
            SCOPED_TRACE(std::string(drop.what) + " onto the " + place.first);
            ASSERT_TRUE(Panel()->ChooseFile("/previous"));
            const std::string verdict = DragFilesOnto(place.second, drop.paths, TempPath("ready"));
            EXPECT_EQ(verdict, drop.taken ? "accepted" : "refused");
            EXPECT_EQ(Panel()->GetFilePath(), drop.taken ? drop.paths[0] : "/previous");
            EXPECT_EQ(c.path->GetValue(), drop.taken ? drop.paths[0] : "/previous");
        }
    }
}

// A file whose name holds the Latin-1 byte 0xE9, which is not UTF-8.
TEST_F(TrueWindowGtkTest, AFileNameThatIsNotUtf8IsChosenShownAndHashed)
{
    const PanelControls& c = Controls();
    const std::string folder = TempPath("latin");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/caf\xE9.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << "the file with a Latin-1 name";
    }
    const std::string expected = ReferenceDigest("SHA1", path);

    // Chosen in the real dialog, which opens in the current folder: the only file in it is
    // double-clicked in the list once the list shows it (its name cannot be typed, and typing
    // the folder lets the location box's completion add that name).
    ASSERT_TRUE(Panel()->ChooseFile("/previous"));
    {
        const std::filesystem::path previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        AllowRealDialogs realDialog;
        FileDialogTypist typist({[folder](wxUIActionSimulator& u) {
            int x = 0, y = 0;
            if (!FileDialogTypist::OnlyFileRowIn(folder, &x, &y))
                return false;
            u.MouseMove(x, y);
            u.MouseDblClick();
            return true;
        }});
        Click(c.browse);
        std::filesystem::current_path(previousFolder);
    }
    EXPECT_EQ(std::string(Panel()->GetFilePath().fn_str().data()), path) << "the exact bytes of the name";
    // Shown with a replacement character where the byte cannot be read as UTF-8.
    EXPECT_EQ(c.path->GetValue(), wxString::FromUTF8(folder + "/caf\xEF\xBF\xBD.bin"));
    Calculate(Panel()->GetFilePath(), "SHA1");
    EXPECT_EQ(c.result->GetValue(), expected);

    // Dropped from another program, as a URI with %E9 in it.
    ASSERT_TRUE(Panel()->ChooseFile("/previous"));
    EXPECT_EQ(DragFilesOnto(c.path, {path}, TempPath("ready")), "accepted");
    EXPECT_EQ(std::string(Panel()->GetFilePath().fn_str().data()), path);
    EXPECT_EQ(c.path->GetValue(), wxString::FromUTF8(folder + "/caf\xEF\xBF\xBD.bin"));
    ChooseAlgorithm("MD5");
    WorkerEventLog log(Panel());
    Click(c.calculate);
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
    EXPECT_EQ(c.result->GetValue(), ReferenceDigest("MD5", path));
}

// The clipboard as another program reads it.
std::string ClipboardText()
{
    return RunCommandWhilePumping("xclip -o -selection clipboard 2>/dev/null");
}

void PutOnClipboard(const wxString& text)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// After each change of the choice, no digest stands beside a file or algorithm that it is not
// of, and Copy Result cannot copy one.
TEST_F(TrueWindowGtkTest, ADigestIsShownOnlyBesideTheFileAndAlgorithmItIsOf)
{
    const PanelControls& c = Controls();
    const std::string large = MakeSparseFile("large", 256LL << 20, "end");
    const std::string other = MakeFile("other", 5000);
    enum class When { AfterDigest, MidRun };
    const struct
    {
        const char* what;
        When when;
        std::function<void()> change;
        bool stale; // false: the choice came back to what was calculated
    } cases[] = {
        {"drop", When::AfterDigest, [&] { SetPath(other); }, true},
        {"drop", When::MidRun, [&] { SetPath(other); }, true},
        {"Browse", When::AfterDigest,
         [&] {
             AllowRealDialogs realDialog;
             FileDialogTypist typist(other);
             Click(c.browse);
         },
         true},
        {"Browse", When::MidRun,
         [&] {
             AllowRealDialogs realDialog;
             FileDialogTypist typist(other);
             Click(c.browse);
         },
         true},
        {"Type", When::AfterDigest, [&] { ChooseAlgorithm("SHA1"); }, true},
        {"Type", When::MidRun, [&] { ChooseAlgorithm("SHA1"); }, true},
        {"the same file again", When::AfterDigest, [&] { SetPath(large); }, false},
        {"the same algorithm again", When::AfterDigest, [&] { ChooseAlgorithm("MD5"); }, false},
        {"Type away and back", When::MidRun,
         [&] {
             ChooseAlgorithm("SHA1");
             ChooseAlgorithm("MD5");
         },
         false},
    };
    const std::string digest = ReferenceDigest("MD5", large);
    for (const auto& t : cases)
    {
        SCOPED_TRACE(std::string(t.what) + (t.when == When::MidRun ? " during the calculation" : " after the digest"));
        SetPath(large);
        ChooseAlgorithm("MD5");
        PutOnClipboard("BEFORE");
        WorkerEventLog log(Panel());
        Click(c.calculate);
        if (t.when == When::AfterDigest)
        {
            ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
            ASSERT_EQ(c.result->GetValue(), digest);
        }
        else
        {
            ASSERT_TRUE(WaitFor([&] { return !log.events.empty(); }));
            ASSERT_FALSE(log.Finished()) << "the file was hashed before the change could be made";
        }
        t.change();
        ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
        PumpEvents();

        EXPECT_TRUE(c.calculate->IsEnabled());
        if (t.stale)
        {
            EXPECT_TRUE(c.result->IsEmpty());
            EXPECT_FALSE(c.copy->IsEnabled());
            EXPECT_EQ(c.gauge->GetValue(), 0);
            // A real click on the disabled button copies nothing (and shows no message).
            ClickWithMouse(c.copy);
            PumpEvents();
            EXPECT_EQ(ClipboardText(), "BEFORE");
        }
        else
        {
            EXPECT_EQ(c.result->GetValue(), digest);
            EXPECT_TRUE(c.copy->IsEnabled());
            EXPECT_EQ(c.gauge->GetValue(), 100);
            // The handler puts the digest on the clipboard and then shows its message.
            bool confirmed = false;
            wxTEST_DIALOG(ClickWithMouse(c.copy); WaitFor([&confirmed] { return confirmed; }, 5s),
                          ExpectMessage("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE | wxICON_INFORMATION,
                                        nullptr)
                              .Noting(&confirmed));
            EXPECT_EQ(OwnClipboardText(), digest);
            EXPECT_EQ(ClipboardText(), digest);
        }
    }
}

TEST_F(TrueWindowGtkTest, CalculatePressedFromTheKeyboardLeavesTheFocusOnCopyResult)
{
    const PanelControls& c = Controls();
    SetPath(MakeFile("keyboard", 300000));
    ASSERT_TRUE(FocusWithPointer(Frame(), c.calculate));
    wxUIActionSimulator keyboard;

    WorkerEventLog log(Panel());
    keyboard.Char(' ');
    ASSERT_TRUE(WaitFor([&] { return log.Finished(); }));
    EXPECT_TRUE(WaitFor([&] { return FocusedControl(Frame()) == c.copy; }, 2s));
    // And Tab goes on from there, to Calculate.
    keyboard.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return FocusedControl(Frame()) == c.calculate; }, 2s));
}

// A calculation that ends while the user works in another program leaves the window's focus
// where the user left it: the toolkit names no focused control then, which is no lost focus.
TEST_F(TrueWindowGtkTest, ACalculationThatEndsInTheBackgroundLeavesTheFocusAlone)
{
    const PanelControls& c = Controls();
    SetPath(MakeSparseFile("background", 1LL << 30));
    ChooseAlgorithm("MD5");
    // Another program's window at the top-left corner (the drag source, offering nothing).
    const std::string ready = TempPath("other-ready");
    std::thread other([ready] {
        RunCommand("timeout 60 /usr/bin/python3 '" KORVELIN_SOURCE_DIR "/tests/drag_source.py' '" + ready +
                   "' 2>/dev/null");
    });
    const auto stopOther = [&] {
        RunCommand("pkill -f 'drag_source.py " + ready + "'");
        other.join();
    };
    if (!WaitFor([&] { return FileExists(ready); }, 20s))
    {
        stopOther();
        FAIL() << "the other program did not start";
    }

    if (!FocusWithPointer(Frame(), c.path))
    {
        stopOther();
        FAIL() << "the window did not take the focus";
    }
    wxUIActionSimulator keyboard;

    WorkerEventLog log(Panel());
    Click(c.calculate);
    // With no window manager the keyboard follows the pointer, to the other program.
    keyboard.MouseMove(wxPoint(60, 60));
    const bool wentAway = WaitFor([this] { return !Frame()->IsActive(); }, 3s);
    const bool stillRunning = !log.Finished();
    EXPECT_TRUE(WaitFor([&] { return log.Finished(); }, 30s));
    stopOther();
    ASSERT_TRUE(wentAway) << "the other program did not take the focus";
    ASSERT_TRUE(stillRunning) << "the calculation ended before the other program had the focus";
    EXPECT_EQ(c.result->GetValue().length(), 32u);
    EXPECT_EQ(FocusedControl(Frame()), c.path) << "the window's focus moved while it was in the background";
}

// What a screen reader is told: each field is labelled by the label beside it, and the
// "Progress" label belongs to the gauge, not to Calculate.
TEST_F(TrueWindowGtkTest, EachFieldIsLabelledByItsLabelForAssistiveTechnologies)
{
    const PanelControls& c = Controls();
    const auto labelledBy = [](wxWindow* control) -> AtkObject* {
        AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(control->GetHandle()));
        AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
        AtkObject* label = nullptr;
        if (relation != nullptr)
        {
            GPtrArray* targets = atk_relation_get_target(relation);
            if (targets->len == 1)
                label = ATK_OBJECT(g_ptr_array_index(targets, 0));
        }
        g_object_unref(relations);
        return label;
    };
    const auto accessible = [](wxWindow* w) { return gtk_widget_get_accessible(w->GetHandle()); };
    EXPECT_EQ(labelledBy(c.gauge), accessible(c.progressLabel));
    EXPECT_EQ(labelledBy(c.path), accessible(c.pathLabel));
    EXPECT_EQ(labelledBy(c.result), accessible(c.resultLabel));
    EXPECT_EQ(labelledBy(c.hashType), accessible(c.typeLabel));
    EXPECT_EQ(labelledBy(c.calculate), nullptr) << "Calculate is named by its own text";
}
} // namespace
