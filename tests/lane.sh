#!/bin/sh
# Runs a Windows test in the lane that ctest gave it. scripts/test-windows.sh runs the suite in
# lanes side by side, each a display and a Wine prefix of its own in which one test runs at a
# time: the programs of one prefix share its Wine server (which a test may end) and its desktop,
# whose clipboard and windows belong to one display. Run otherwise, the test runs as it is.
# Either way, what the test started (its Wine server among them) goes with it, however it ends.
#   lane.sh COMMAND...
set -u
lane=$(printf '%s\n' "${CTEST_RESOURCE_GROUP_0_LANES:-}" | sed -n 's/^id:\([0-9]*\),.*/\1/p')
if [ -n "$lane" ] && [ -n "${KORVELIN_LANES:-}" ]; then
    DISPLAY=":$(cat "$KORVELIN_LANES/$lane/display")"
    WINEPREFIX="$KORVELIN_LANES/$lane/wineprefix"
    export DISPLAY WINEPREFIX
fi
. "$(dirname "$0")/../scripts/cleanup.sh"
korvelin_wait "$@"
