#include "tests/Fixture.h"

#include "panel/CloseDeadline.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/toplevel.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KORVELIN_TEST_PROBES
    // A close that runs out of its time ends the process, as it ends Korvelin: here that is a
    // run cut short, which must not pass.
    CloseDeadline::SetExitCode(3);
#endif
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
