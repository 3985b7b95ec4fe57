#!/bin/sh
# The Type list as a screen reader meets it: spoken_choice.py on a session bus of its own, where
# the program and the listener find the accessibility bus as on a desktop. What the buses start
# (the accessibility bus and its registry) ends with the test.
#   screen_reader.sh KORVELIN    (needs a display)
set -u
here=$(dirname "$0")
. "$here/../scripts/cleanup.sh"
dir=$(mktemp -d)
korvelin_on_exit 'rm -rf "$dir"'
# Not the user's settings: a home of the test's own.
export HOME="$dir" XDG_RUNTIME_DIR="$dir" NO_AT_BRIDGE=
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
korvelin_wait dbus-run-session -- /usr/bin/python3 "$here/spoken_choice.py" "$1"
