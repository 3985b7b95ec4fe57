#pragma once

#include <wx/app.h>

class KorvelinApp : public wxApp
{
public:
    KorvelinApp();
    // Shows the main window. The toolkit's own OnInit is not called, so Korvelin never parses
    // the command line: its arguments have no effect. (GTK still takes its own standard
    // options, such as --display, before the application starts.)
    bool OnInit() override;
    // The direction of the language that the user reads Korvelin in, which on Windows decides
    // whether its windows mirror.
    wxLayoutDirection GetLayoutDirection() const override;
};

wxDECLARE_APP(KorvelinApp);
