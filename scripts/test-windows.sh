#!/bin/sh
# Cross-builds korvelin.exe and the test suite for Windows (CMake preset "windows") and runs the
# suite under Wine on a virtual display: the tests that need GTK or X11 are not built there.
# The first run builds the Windows libraries (scripts/windows-deps.sh, about 20 minutes).
#   scripts/test-windows.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
KORVELIN_WINDOWS_PREFIX=$("$root/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
. "$root/scripts/deps.sh"
korvelin_generate_locales
cd "$root"
cmake --preset windows -DKORVELIN_TESTS=ON
cmake --build --preset windows -j "$(nproc)"

build="$root/build/windows"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# With no window manager on the display, Wine waits two seconds for one whenever a window it
# lets the manager handle is hidden: it handles the windows itself instead.
suite='wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null &&
       ctest --test-dir "$0" --output-on-failure --timeout 1800'
if [ -z "${DISPLAY:-}" ]; then
    korvelin_install_deps display
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c "$suite" "$build"
fi
exec sh -c "$suite" "$build"
