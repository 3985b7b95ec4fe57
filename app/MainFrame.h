#pragma once

#include <wx/frame.h>

// The only top-level window: hosts the panel, carries the title and the icon.
class MainFrame : public wxFrame
{
public:
    explicit MainFrame(const wxString& title);

    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;
};
