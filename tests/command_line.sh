#!/bin/sh
# Starting Korvelin with options and arguments behaves exactly as starting it without: the
# same window appears, and the program keeps running until it is closed.
set -u
korvelin="$1"

window_of() { # pid -> "WIDTHxHEIGHT" of its window titled Korvelin, once it is mapped
    i=0
    while [ $i -lt 200 ]; do
        kill -0 "$1" 2>/dev/null || { echo "exited"; return; }
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Korvelin": \(/ {print $1; exit}')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
            return
        fi
        i=$((i + 1))
        sleep 0.1
    done
    echo "no window"
}

run() {
    "$korvelin" "$@" >/dev/null 2>&1 &
    pid=$!
    result=$(window_of $pid)
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    echo "$result"
}

plain=$(run)
with_args=$(run --help -v --version a b c)
echo "without arguments: $plain; with arguments: $with_args"
case "$plain" in *x*) ;; *) echo "FAIL: no window without arguments"; exit 1 ;; esac
[ "$plain" = "$with_args" ] || { echo "FAIL: arguments changed the behaviour"; exit 1; }
echo "1 passed, 0 failed"
