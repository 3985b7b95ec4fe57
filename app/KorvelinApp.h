#pragma once

#include "panel/CloseDeadline.h"

#include <wx/app.h>

#include <memory>

class KorvelinApp : public wxApp
{
public:
    // Shows the main window. The toolkit's own OnInit is not called, so Korvelin never parses
    // the command line: its arguments have no effect. (GTK still takes its own standard
    // options, such as --display, before the application starts.)
    bool OnInit() override;
    // The direction of the language that the user reads Korvelin in, which on Windows decides
    // whether its windows mirror.
    wxLayoutDirection GetLayoutDirection() const override;

private:
    // From the close of the main window to the end of the process, which may still wait for
    // the toolkit: GTK offers its own clipboard (text copied from a box with Ctrl+C) to the
    // clipboard manager once the event loop has ended, and a manager that never answers holds
    // it there for ten seconds.
    std::unique_ptr<CloseDeadline> m_endDeadline;
};

wxDECLARE_APP(KorvelinApp);
