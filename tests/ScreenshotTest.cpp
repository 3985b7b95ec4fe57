// Not a test: takes the README's screenshot of the window with a finished digest, when
// scripts/screenshot.sh runs it (it is disabled otherwise).

#include "tests/Fixture.h"

#include "app/MainFrame.h"

#include <wx/textctrl.h>

#include <cstdlib>

namespace
{
using Screenshot = KorvelinTest;

TEST_F(Screenshot, DISABLED_WindowWithAFinishedDigest)
{
    const char* output = std::getenv("KORVELIN_SCREENSHOT");
    ASSERT_NE(output, nullptr) << "set KORVELIN_SCREENSHOT to the PNG file to write";
    const std::string path = MakeFile("holiday-photos.tar", 3 << 20);
    Calculate(path, "SHA1");
    ASSERT_FALSE(Controls().result->IsEmpty());

    // Let the toolkit paint the final state before the picture is taken.
    Frame()->Refresh();
    Frame()->Update();
    const auto settled = std::chrono::steady_clock::now() + 500ms;
    WaitFor([settled] { return std::chrono::steady_clock::now() >= settled; }, 1s);

    const wxRect r = Frame()->GetScreenRect();
    const std::string geometry = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                                 std::to_string(r.x) + "+" + std::to_string(r.y);
    RunCommandWhilePumping("import -window root -crop " + geometry + " +repage '" + output + "'");
}
} // namespace
