#!/bin/sh
# Runs a Windows test in a lane of its own. scripts/test-windows.sh runs the suite in
# lanes side by side, each a display and a Wine prefix of its own in which one test runs at a
# time: the programs of one prefix share its Wine server (which a test may end) and its desktop,
# whose clipboard and windows belong to one display. Run otherwise, the test runs as it is.
# Either way, what the test started (its Wine server among them) goes with it, however it ends.
#   lane.sh COMMAND...
set -u
if [ -n "${KORVELIN_LANES:-}" ]; then
    # The first lane that no other test holds, held (its lock, fd 8) until this test ends. ctest
    # runs no more tests at once than there are lanes, so one is always free.
    lane=""
    for dir in "$KORVELIN_LANES"/[0-9]*; do
        exec 8>"$dir/taken"
        if flock -n 8; then
            lane=$dir
            break
        fi
    done
    [ -n "$lane" ] || flock 8
    lane=${lane:-$dir}
    DISPLAY=":$(cat "$lane/display")"
    WINEPREFIX="$lane/wineprefix"
    export DISPLAY WINEPREFIX
fi
. "$(dirname "$0")/../scripts/cleanup.sh"
korvelin_wait "$@"
