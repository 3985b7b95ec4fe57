#pragma once

#include <wx/app.h>

class KorvelinApp : public wxApp
{
public:
    // Shows the main window. The toolkit's own OnInit is not called, so the command line is
    // never parsed: arguments and options have no effect.
    bool OnInit() override;
};

wxDECLARE_APP(KorvelinApp);
