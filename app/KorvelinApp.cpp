#include "app/KorvelinApp.h"

#include "app/Language.h"
#include "app/MainFrame.h"

bool KorvelinApp::OnInit()
{
    SetUpLanguage();
    auto* frame = new MainFrame("Korvelin");
    // The program ends with its window; the panel's own close handling runs after this one.
    frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!m_endDeadline)
            m_endDeadline = std::make_unique<CloseDeadline>();
        event.Skip();
    });
    frame->Show(true);
    return true;
}

wxLayoutDirection KorvelinApp::GetLayoutDirection() const
{
    return LanguageDirection();
}
