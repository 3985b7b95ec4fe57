#include "app/KorvelinApp.h"

#include "app/Language.h"
#include "app/MainFrame.h"

bool KorvelinApp::OnInit()
{
    SetUpLanguage();
    auto* frame = new MainFrame("Korvelin");
    frame->Show(true);
    return true;
}

wxLayoutDirection KorvelinApp::GetLayoutDirection() const
{
    return LanguageDirection();
}
