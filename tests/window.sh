# Shell helpers for the tests that start the real program: sourced, not run.

# Prints the X window id of the mapped top-level window titled Korvelin that belongs to the
# running process PID, "exited" if the process ended, or "none" after about 20 seconds.
korvelin_window() {
    i=0
    while [ $i -lt 200 ]; do
        kill -0 "$1" 2>/dev/null || { echo exited; return; }
        for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Korvelin": \(/ {print $1}'); do
            if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" &&
                xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
                echo "$id"
                return
            fi
        done
        i=$((i + 1))
        sleep 0.1
    done
    echo none
}

# The size of a window, as WIDTHxHEIGHT.
window_size() {
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# text_has TEXT GREP-ARGUMENTS...: whether grep finds the pattern in the text.
text_has() {
    text=$1
    shift
    printf '%s\n' "$text" | grep -q "$@"
}

passes=0
failures=0
# check DESCRIPTION COMMAND...: runs the command and counts it as a passed or failed check.
check() {
    what=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

# Prints the count of checks and exits with success only when none failed.
finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
    exit
}
