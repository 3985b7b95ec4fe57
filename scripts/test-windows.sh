#!/bin/sh
# Cross-builds korvelin.exe and the test suite for Windows (CMake preset "windows") and runs the
# suite under Wine on virtual displays: the tests that need GTK or X11 are not built there.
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
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
. "$root/scripts/cleanup.sh"
# With no window manager on the display, Wine waits two seconds for one whenever a window it
# lets the manager handle is hidden: it handles the windows itself instead.
unmanaged() { wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null && wineserver -w; }
if [ -n "${DISPLAY:-}" ]; then
    # On the caller's display, one test after another in the build's Wine prefix.
    export WINEPREFIX="$build/wineprefix"
    unmanaged
    korvelin_wait ctest --test-dir "$build" --output-on-failure --timeout 1800
    exit
fi

# With no display, the tests run side by side in lanes (tests/lane.sh): each lane a virtual
# display and a Wine prefix of its own, with one test at a time.
korvelin_install_deps display
count=${KORVELIN_TEST_JOBS:-$(($(nproc) + 1))}
[ "$count" -le 8 ] || count=8
KORVELIN_LANES="$build/lanes"
export KORVELIN_LANES
makers=""
lane=0
while [ $lane -lt $count ]; do
    dir="$KORVELIN_LANES/$lane"
    mkdir -p "$dir"
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    # Each prefix is made, or brought up to date, by its first program.
    (
        i=0
        until [ -s "$dir/display" ]; do
            [ $i -lt 400 ] || { cat "$dir/xvfb.log" >&2; exit 1; }
            sleep 0.05
            i=$((i + 1))
        done
        DISPLAY=":$(cat "$dir/display")" WINEPREFIX="$dir/wineprefix" unmanaged
    ) &
    makers="$makers $!"
    lane=$((lane + 1))
done
for maker in $makers; do wait "$maker"; done
# Each test takes a free lane itself (tests/lane.sh); as many at once as there are lanes.
korvelin_wait ctest --test-dir "$build" --output-on-failure --timeout 1800 -j "$count"
