#!/bin/sh
# Starting Korvelin with options and arguments behaves exactly as starting it without: the
# same window appears, and the program keeps running until it is closed.
set -u
. "$(dirname "$0")/window.sh"
korvelin="$1"

run() { # arguments... -> the window's size, or why there is none
    "$korvelin" "$@" >/dev/null 2>&1 &
    pid=$!
    id=$(korvelin_window $pid)
    case "$id" in exited | none) echo "$id" ;; *) window_size "$id" ;; esac
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
}

plain=$(run)
with_args=$(run --help -v --version a b c)
echo "without arguments: $plain; with arguments: $with_args"
check "a window opens without arguments" expr "$plain" : '[0-9]*x[0-9]*$' >/dev/null
check "arguments change nothing" [ "$plain" = "$with_args" ]
finish
