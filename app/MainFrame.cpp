#include "app/MainFrame.h"

#include "panel/SingleFilePanel.h"
#include "resources/AppIcon.h"

#include <wx/iconbndl.h>
#include <wx/sizer.h>

namespace
{
constexpr int kStartWidth = 550;
}

MainFrame::MainFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame")
{
    const wxIconBundle icons = LoadAppIcon();
    if (icons.IsOk())
        SetIcons(icons);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new SingleFilePanel(this), 1, wxEXPAND, 0);
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    // The width in device-independent pixels: on a high-DPI screen a window's sizes are the
    // screen's own pixels where the toolkit has them so (per-monitor awareness on Windows).
    const wxSize fitted = GetSize();
    SetSize(wxDefaultCoord, wxDefaultCoord, FromDIP(kStartWidth), fitted.GetHeight(), wxSIZE_USE_EXISTING);
    Centre(wxBOTH);
}
