#include "tests/Fixture.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/toplevel.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    int result = 0;
    {
        // The tests run the loop themselves (WaitFor); it must be the active one.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
        WaitFor([] { return wxTopLevelWindows.empty(); }, 5s);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
