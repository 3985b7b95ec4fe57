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
    // On a monitor of another DPI the panel has sized itself anew by the time the window hears
    // of it: the window's minimum follows, and the toolkit then sizes the window on that monitor.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        SetMinClientSize(GetSizer()->ComputeFittingClientSize(this));
        event.Skip();
    });

    // The width in device-independent pixels: on a high-DPI screen a window's sizes are the
    // screen's own pixels where the toolkit has them so (per-monitor awareness on Windows).
    const wxSize fitted = GetSize();
    SetSize(wxDefaultCoord, wxDefaultCoord, FromDIP(kStartWidth), fitted.GetHeight(), wxSIZE_USE_EXISTING);
    Centre(wxBOTH);
}
