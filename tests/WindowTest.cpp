// The main window and the panel as a user first sees them.

#include "tests/Fixture.h"

#include "app/MainFrame.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "resources/AppIcon.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/iconbndl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifdef __WXMSW__
#include <windows.h>
#endif

namespace
{
using WindowTest = KorvelinTest;

TEST_F(WindowTest, OpensWithTitleWidthFittedHeightCentredAndIcons)
{
    MainFrame* frame = Frame();
    EXPECT_EQ(frame->GetTitle(), "Korvelin");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetWindowStyleFlag() & wxDEFAULT_FRAME_STYLE, wxDEFAULT_FRAME_STYLE);

    // 550 device-independent pixels: as many of the screen's on GTK and at 96 DPI on Windows,
    // twice as many at 192 DPI (windows_high_dpi.sh sets KORVELIN_EXPECT_DPI so).
    const wxSize size = frame->GetSize();
    const wxSize minimum = frame->GetMinSize();
    int width = 550;
    if (const char* dpi = std::getenv("KORVELIN_EXPECT_DPI"))
    {
        EXPECT_EQ(frame->GetDPI().x, std::atoi(dpi));
        width = 550 * std::atoi(dpi) / 96;
    }
    EXPECT_EQ(frame->FromDIP(550), width);
    EXPECT_EQ(size.x, std::max(width, minimum.x));
    EXPECT_EQ(size.y, minimum.y) << "the height is the fitted one, which is also the minimum";
    // The fitted size is what the panel's layout asks for.
    EXPECT_EQ(minimum, frame->GetSizer()->ComputeFittingWindowSize(frame));

    const wxRect area = wxDisplay(frame).GetClientArea();
    const wxPoint position = frame->GetPosition();
    EXPECT_NEAR(position.x, area.x + (area.width - size.x) / 2, 1);
    EXPECT_NEAR(position.y, area.y + (area.height - size.y) / 2, 1);

    const wxIconBundle icons = frame->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 6u);
    std::vector<int> sizes;
    for (size_t i = 0; i < icons.GetIconCount(); ++i)
    {
        const wxIcon icon = icons.GetIconByIndex(i);
        EXPECT_EQ(icon.GetWidth(), icon.GetHeight());
#ifdef __WXMSW__
        // An icon loaded from the resource does not know its depth; its bitmap does.
        wxBitmap bitmap;
        bitmap.CopyFromIcon(icon);
        EXPECT_EQ(bitmap.GetDepth(), 32);
#else
        EXPECT_EQ(icon.GetDepth(), 32);
#endif
        sizes.push_back(icon.GetWidth());
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 128, 64, 48, 32, 16}));
}

// The gaps between the grid's rows and columns and the borders of the layout, measured on the
// screen, in the screen's pixels of 9, 6 and 3 device-independent ones: on Windows at every DPI
// (the suite runs at 96, 144 and 192), also after the window has moved to a monitor of another
// DPI; on GTK the toolkit scales them with the rest.
TEST_F(WindowTest, TheGapsAndBordersScaleAsTheControlsDo)
{
    const PanelControls& c = Controls();
    const auto expectSpacing = [&](const std::function<int(int)>& pixels) {
        Panel()->Layout();
        auto* grid = dynamic_cast<wxFlexGridSizer*>(Panel()->GetSizer()->GetItem(std::size_t{0})->GetSizer());
        ASSERT_NE(grid, nullptr);
        const wxRect browse = PlacedOnScreen(c.browse), copy = PlacedOnScreen(c.copy), path = PlacedOnScreen(c.path);
        const wxPoint origin = Panel()->GetScreenPosition();
        // The buttons sit at the top of their rows.
        EXPECT_EQ(copy.GetTop() - browse.GetTop(), grid->GetRowHeights()[1] + pixels(9)) << "the gap between rows";
        EXPECT_EQ(browse.GetLeft() - path.GetRight() - 1, pixels(6)) << "the gap between columns";
        EXPECT_EQ(PlacedOnScreen(c.typeLabel).GetLeft() - origin.x, pixels(3)) << "the grid's border";
        EXPECT_EQ(PlacedOnScreen(c.notice).GetLeft() - origin.x, 2 * pixels(3)) << "the notice's borders";
        EXPECT_GE(c.result->GetSize().x, c.result->GetTextExtent(wxString('0', 40)).x) << "the digest's width";
        EXPECT_EQ(PlacedOnScreen(c.hashType).GetHeight(), path.GetHeight()) << "the list's height";
    };
    expectSpacing([this](int dip) { return Panel()->FromDIP(dip); });
#ifdef __WXMSW__
    // A move to a monitor of another DPI (from 96 to 192, from a higher one to 96), as the
    // toolkit takes the system's message for it:
    // it updates the window and its children, then sizes the window to fit. (Wine's windows
    // are not per-monitor aware to the toolkit, which therefore leaves the message itself alone.)
    MainFrame* frame = Frame();
    const wxSize before = frame->GetDPI();
    const int dpi = before.y == 96 ? 192 : 96;
    frame->MSWUpdateOnDPIChange(before, wxSize(dpi, dpi));
    frame->SetSize(frame->GetSize() * dpi / before.y);
    PumpEvents();
    SCOPED_TRACE("after a move to a monitor of " + std::to_string(dpi) + " DPI");
    expectSpacing([dpi](int dip) { return (dip * dpi + 48) / 96; });
    EXPECT_EQ(frame->GetMinClientSize(), frame->GetSizer()->ComputeFittingClientSize(frame));
#endif
}

TEST_F(WindowTest, RefusesToShrinkBelowTheFittedSize)
{
    MainFrame* frame = Frame();
    const wxSize minimum = frame->GetMinSize();
    frame->SetSize(100, 40);
    WaitFor([frame, minimum] { return frame->GetSize() == minimum; }, 2s);
    EXPECT_EQ(frame->GetSize(), minimum);
}

TEST_F(WindowTest, PanelStartsIdleWithEveryControlInPlace)
{
    const PanelControls& c = Controls();
    EXPECT_EQ(Panel()->GetName(), "panel");
    EXPECT_TRUE(Panel()->HasFlag(wxTAB_TRAVERSAL));

    // The texts as the user reads them, and with the access key that each marks.
    const struct
    {
        wxControl* control;
        const char* shown;
        const char* withKey;
    } labels[] = {
        {c.typeLabel, "Type:", "&Type:"},         {c.pathLabel, "File Path:", "&File Path:"},
        {c.resultLabel, "Result:", "&Result:"},   {c.progressLabel, "Progress", "Progress"},
        {c.browse, "Browse...", "&Browse..."},    {c.copy, "Copy Result", "Co&py Result"},
        {c.calculate, "Calculate", "&Calculate"},
    };
    for (const auto& l : labels)
    {
        EXPECT_EQ(l.control->GetLabelText(), l.shown);
        EXPECT_EQ(l.control->GetLabel(), l.withKey);
    }

    EXPECT_EQ(c.hashType->GetId(), ID_HASH_TYPE);
    EXPECT_TRUE(c.hashType->HasFlag(wxCB_READONLY));
    EXPECT_EQ(c.hashType->GetCount(), 2u);
    EXPECT_EQ(c.hashType->GetString(0), "MD5");
    EXPECT_EQ(c.hashType->GetString(1), "SHA1");
    EXPECT_EQ(c.hashType->GetSelection(), 0);
    EXPECT_EQ(c.hashType->GetValue(), "MD5");

    for (wxTextCtrl* box : {c.path, c.result})
    {
        EXPECT_TRUE(box->IsEmpty());
        EXPECT_FALSE(box->IsEditable());
        EXPECT_TRUE(box->IsSingleLine());
    }

    EXPECT_EQ(c.browse->GetId(), ID_BROWSE);
    EXPECT_TRUE(c.browse->IsEnabled());
    EXPECT_EQ(c.copy->GetId(), ID_COPY_RESULT);
    EXPECT_FALSE(c.copy->IsEnabled());
    EXPECT_EQ(c.calculate->GetId(), ID_CALCULATE);
    EXPECT_TRUE(c.calculate->IsEnabled());

    EXPECT_EQ(c.gauge->GetRange(), 100);
    EXPECT_EQ(c.gauge->GetValue(), 0);
    EXPECT_TRUE(c.gauge->HasFlag(wxGA_HORIZONTAL));

    EXPECT_FALSE(c.notice->GetLabel().empty());
    EXPECT_EQ(c.home->GetURL(), "https://korvelin.example/");
    EXPECT_EQ(c.home->GetLabel(), "https://korvelin.example/");
    EXPECT_EQ(c.donate->GetURL(), "https://korvelin.example/donate.html");
    EXPECT_EQ(c.donate->GetLabel(), "Donate");

    EXPECT_EQ(Panel()->GetFilePath(), "");
    EXPECT_EQ(Panel()->GetHashType(), "MD5");
}

TEST_F(WindowTest, GridHasThreeColumnsAndTheNoticeRowSitsBelowAtTheLeft)
{
    wxSizer* outer = Panel()->GetSizer();
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetItemCount(), 2u);
    auto* grid = dynamic_cast<wxFlexGridSizer*>(outer->GetItem(size_t{0})->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCols(), 3);
    EXPECT_EQ(grid->GetVGap(), 9);
    EXPECT_EQ(grid->GetHGap(), 6);
    EXPECT_TRUE(grid->IsColGrowable(1));
    EXPECT_FALSE(grid->IsColGrowable(0));
    EXPECT_FALSE(grid->IsColGrowable(2));
    EXPECT_EQ(grid->GetItemCount(), 12u);

    const PanelControls& c = Controls();
    // Row by row, each label is left of its field, which is left of its button.
    const std::vector<std::vector<wxWindow*>> rows = {
        {c.pathLabel, c.path, c.browse}, {c.resultLabel, c.result, c.copy}, {c.progressLabel, c.gauge, c.calculate}};
    int previousBottom = c.hashType->GetRect().GetBottom();
    for (const auto& row : rows)
    {
        EXPECT_LT(row[0]->GetRect().GetRight(), row[1]->GetRect().GetLeft());
        EXPECT_LT(row[1]->GetRect().GetRight(), row[2]->GetRect().GetLeft());
        EXPECT_GT(row[1]->GetRect().GetTop(), previousBottom);
        previousBottom = row[1]->GetRect().GetBottom();
    }
    EXPECT_GT(c.notice->GetRect().GetTop(), c.calculate->GetRect().GetBottom());
    EXPECT_LT(c.notice->GetRect().GetRight(), c.home->GetRect().GetLeft());
    EXPECT_LT(c.home->GetRect().GetRight(), c.donate->GetRect().GetLeft());
    EXPECT_EQ(c.notice->GetPosition().x, 6) << "3 pixels of the row plus 3 of the notice";
}

TEST_F(WindowTest, WideningWidensOnlyTheMiddleColumn)
{
    const PanelControls& c = Controls();
    const std::vector<wxWindow*> growing = {c.hashType, c.path, c.result, c.gauge};
    const std::vector<wxWindow*> fixed = {c.typeLabel, c.pathLabel, c.resultLabel, c.progressLabel,
                                          c.browse,    c.copy,      c.calculate,   c.notice};
    std::vector<wxRect> before;
    for (wxWindow* w : growing)
        before.push_back(w->GetRect());
    for (wxWindow* w : fixed)
        before.push_back(w->GetRect());

    const wxSize size = Frame()->GetSize();
    Frame()->SetSize(size.x + 200, size.y);
    ASSERT_TRUE(WaitFor([&] { return c.path->GetRect().width == before[1].width + 200; }, 3s));

    for (size_t i = 0; i < growing.size(); ++i)
    {
        EXPECT_EQ(growing[i]->GetRect().width, before[i].width + 200) << i;
        EXPECT_EQ(growing[i]->GetRect().x, before[i].x) << i;
    }
    for (size_t i = 0; i < fixed.size(); ++i)
    {
        const wxRect now = fixed[i]->GetRect();
        const wxRect then = before[growing.size() + i];
        EXPECT_EQ(now.GetSize(), then.GetSize()) << i;
        const bool isButton = dynamic_cast<wxButton*>(fixed[i]) != nullptr;
        EXPECT_EQ(now.x, then.x + (isButton ? 200 : 0)) << i;
    }
}

TEST_F(WindowTest, GetHashTypeFollowsTheSelection)
{
    const PanelControls& c = Controls();
    c.hashType->SetSelection(1);
    EXPECT_EQ(Panel()->GetHashType(), "SHA1");
    c.hashType->SetSelection(0);
    EXPECT_EQ(Panel()->GetHashType(), "MD5");
}

#ifdef __WXMSW__
// The icon resource's loader reports nothing when the resource is missing: the window then has
// no icon of its own, as on GTK.
TEST_F(WindowTest, AMissingIconResourceIsPassedOverWithoutAWord)
{
    TakeLoggedMessages();
    const wxIconBundle icons = LoadIconResource("KORVELIN_NO_SUCH_ICON");
    EXPECT_FALSE(icons.IsOk());
    EXPECT_TRUE(TakeLoggedMessages().empty()) << "the user was told of the missing icon";
}

// The manifest makes the program aware of each monitor's DPI: the system does not stretch a
// 96-DPI bitmap of the window on a high-DPI screen.
// The Type list is as tall as the boxes below it, at every DPI, and the system draws its choice
// in its middle, level with the middle of its label. Measured on the native windows themselves.
TEST_F(WindowTest, OnWindowsTheTypeListIsAsTallAsTheBoxesWithItsChoiceLevelWithItsLabel)
{
    const PanelControls& c = Controls();
    Panel()->Layout();
    PumpEvents();
    const auto rectOf = [](const wxWindow* w) {
        RECT r;
        ::GetWindowRect(static_cast<HWND>(w->GetHWND()), &r);
        return r;
    };
    const RECT list = rectOf(c.hashType), path = rectOf(c.path), result = rectOf(c.result);
    EXPECT_EQ(list.bottom - list.top, path.bottom - path.top) << "the list's height";
    EXPECT_EQ(list.bottom - list.top, result.bottom - result.top);
    // Twice the middles, on the screen: of the list's item rectangle, where the system draws the
    // choice, and of the label.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(static_cast<HWND>(c.hashType->GetHWND()), &info));
    POINT item{0, info.rcItem.top};
    ::ClientToScreen(static_cast<HWND>(c.hashType->GetHWND()), &item);
    const int choiceMiddle = 2 * item.y + (info.rcItem.bottom - info.rcItem.top);
    const RECT label = rectOf(c.typeLabel);
    const int labelMiddle = label.top + label.bottom;
    EXPECT_LE(std::abs(choiceMiddle - labelMiddle), 2) << "the choice is off its label's middle by half of "
                                                        << choiceMiddle - labelMiddle << " px";
}

TEST_F(WindowTest, OnWindowsTheProgramIsPerMonitorDpiAware)
{
    // Asked by name: the declarations need a newer Windows than the build targets.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using GetContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    const auto getContext = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto getAwareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_NE(getContext, nullptr);
    ASSERT_NE(getAwareness, nullptr);
    constexpr int perMonitorAware = 2; // DPI_AWARENESS_PER_MONITOR_AWARE
    EXPECT_EQ(getAwareness(getContext()), perMonitorAware);
}
#endif

} // namespace
