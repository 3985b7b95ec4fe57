#include "app/KorvelinApp.h"

#include <wx/log.h>

// The toolkit creates the application object; this file, not the library, must say which.
wxIMPLEMENT_APP_NO_MAIN(KorvelinApp);

namespace
{
// Made before the toolkit starts: assertions report nothing, and debug and trace messages are
// dropped while errors, warnings and messages still reach the user.
void PrepareToolkit()
{
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
}
} // namespace

#ifdef __WXMSW__
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, wxCmdLineArgType commandLine, int show)
{
    PrepareToolkit();
    return wxEntry(instance, previous, commandLine, show);
}
#else
int main(int argc, char** argv)
{
    PrepareToolkit();
    return wxEntry(argc, argv);
}
#endif
