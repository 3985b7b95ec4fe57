#pragma once

#include <wx/textctrl.h>

// A read-only text box that the Tab key reaches on every platform, as on GTK: a screen reader
// reads the path and the digest there. Windows' toolkit passes over a read-only box by default.
class ReadOnlyBox : public wxTextCtrl
{
public:
    explicit ReadOnlyBox(wxWindow* parent)
        : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY)
    {
    }

    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }
};
