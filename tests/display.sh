#!/bin/sh
# Runs a test on a virtual display of its own (Xvfb) where KORVELIN_OWN_DISPLAYS is set (the test
# command sets it when there is no display, and then runs the tests side by side: none shares a
# screen, a keyboard focus or a clipboard with another); elsewhere on the display it was given.
# The display takes a number that no other server uses, here or outside a chroot, and goes with
# the test, however the test ends.
#   display.sh COMMAND...
set -u
if [ -z "${KORVELIN_OWN_DISPLAYS:-}" ]; then
    exec "$@"
fi
. "$(dirname "$0")/window.sh"
. "$(dirname "$0")/../scripts/cleanup.sh"
dir=$(mktemp -d)
korvelin_on_exit 'korvelin_stop_marked; rm -rf "$dir"'
# Not with the test's preloaded libraries (a faulty disk's shim).
env -u LD_PRELOAD Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
if ! wait_until 20 test -s "$dir/display"; then
    echo "display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
korvelin_wait "$@"
