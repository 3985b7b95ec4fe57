# Shell helpers for the tests that start the real program: sourced, not run.

# korvelin_start LOG COMMAND [ARGUMENTS...]: starts the program in the background, with what it
# prints going to LOG, and sets pid.
korvelin_start() {
    started_log=$1
    shift
    "$@" >"$started_log" 2>&1 &
    pid=$!
}

# wait_until SECONDS COMMAND...: runs the command every twentieth of a second until it
# succeeds; false if it has not within the time.
wait_until() {
    local until_ns=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -ge $until_ns ] && return 1
        sleep 0.05
    done
}

# korvelin_window: waits for the mapped top-level window titled Korvelin of the program that
# korvelin_start started, and sets window to its X id; or, as soon as the program has ended, to
# "exited with N: " and what it printed; or to "none" after about 20 seconds. The program must
# be a child of this shell, which is the one that can wait for it.
korvelin_window() {
    window=$(python3 "$(dirname "$0")/window_of.py" "$pid" 20)
    if [ "$window" = exited ]; then
        status=0
        wait "$pid" || status=$?
        window="exited with $status: $(tr '\n' ' ' <"$started_log")"
    fi
}

# korvelin_stop: ends the program that korvelin_start started, and waits for it.
korvelin_stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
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
