#include "app/KorvelinApp.h"

#include "app/MainFrame.h"

bool KorvelinApp::OnInit()
{
    auto* frame = new MainFrame("Korvelin");
    frame->Show(true);
    return true;
}
