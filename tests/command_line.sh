#!/bin/sh
# Starting Korvelin with options and arguments behaves exactly as starting it without: the
# same window appears, and the program keeps running until it is closed.
set -u
. "$(dirname "$0")/window.sh"
korvelin="$1"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
run() { # arguments... -> sets size to the window's size, or to why there is none
    korvelin_start "$log" "$korvelin" "$@"
    korvelin_window
    case "$window" in exited* | none) size=$window ;; *) size=$(window_size "$window") ;; esac
    korvelin_stop
}

run
plain=$size
run --help -v --version a b c
with_args=$size
echo "without arguments: $plain; with arguments: $with_args"
check "a window opens without arguments" expr "$plain" : '[0-9]*x[0-9]*$' >/dev/null
check "arguments change nothing" [ "$plain" = "$with_args" ]
finish
