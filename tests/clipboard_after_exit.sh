#!/bin/sh
# The digest that Copy Result put on the clipboard can still be pasted after the program has
# exited, when the desktop runs a clipboard manager (here a small one of the tests' own), and a
# program that asks for the text again and again as the program exits gets an answer to every
# request, from the program or, once it has given the clipboard up, from the X server. And
# with a manager that takes half a second to save it, and one that also takes the clipboard
# over before it answers, a second click and a close during that hand-over neither hang the
# program nor lose the text, and a new digest copied during it is the one on the clipboard after it.
set -u
. "$(dirname "$0")/window.sh"
. "$(dirname "$0")/../scripts/cleanup.sh"
tests="$1"
manager="$2"
requester="$3"
dir=$(mktemp -d)
manager_pid=""
korvelin_on_exit 'rm -rf "$dir"'

stop_manager() {
    [ -n "$manager_pid" ] && kill "$manager_pid" 2>/dev/null && wait "$manager_pid" 2>/dev/null
    manager_pid=""
}

# start_manager [DELAY_MS]
start_manager() {
    stop_manager
    rm -f "$dir/ready"
    "$manager" "$dir/ready" 120 "$@" 2>"$dir/manager.log" &
    manager_pid=$!
    i=0
    while [ ! -f "$dir/ready" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    check "the clipboard manager is running" [ -f "$dir/ready" ]
}

# copy_then_exit TEST: runs the test, which writes the digest it copied into $dir/copied, and
# checks that the program ended with 0 and that the digest can be pasted once it has gone.
copy_then_exit() {
    rm -f "$dir/copied"
    KORVELIN_COPIED="$dir/copied" timeout 60 "$tests" --gtest_also_run_disabled_tests \
        --gtest_filter="$1" >"$dir/log" 2>&1
    status=$?
    check "$1: the program copied a digest and exited with 0" [ "$status" -eq 0 -a -s "$dir/copied" ]
    [ "$status" -eq 0 ] || cat "$dir/log"
    # The manager takes the clipboard over once it sees the program's window go.
    i=0
    pasted=""
    while [ -z "$pasted" ] && [ $i -lt 100 ]; do
        pasted=$(timeout 10 xclip -o -selection clipboard 2>/dev/null)
        [ -n "$pasted" ] || sleep 0.1
        i=$((i + 1))
    done
    echo "copied: $(cat "$dir/copied" 2>/dev/null); pasted after exit: $pasted"
    check "$1: the clipboard still holds the digest after the program has exited" \
        [ "$pasted" = "$(cat "$dir/copied")" ]
}

start_manager
copy_then_exit CopyTest.DISABLED_CopyResultThenExit
copy_then_exit CopyTest.DISABLED_CopyWithTheKeyboardThenExit

# A polling manager's requests, sixteen in flight at any time, across the program's exit: one
# that reached the program just as it gave the clipboard up must be answered all the same,
# whether Copy Result or the result box's own copy (GTK's clipboard) put the text there, and
# whether a manager that saves it runs beside the polling one or not (rounds 3 and 4).
for round in 1 2 3 4; do
    case $round in
        1 | 3) copy_test=CopyTest.DISABLED_CopyResultThenExit ;;
        *) copy_test=CopyTest.DISABLED_CopyWithTheKeyboardThenExit ;;
    esac
    [ $round -eq 3 ] && stop_manager
    rm -f "$dir/copied"
    KORVELIN_COPIED="$dir/copied" timeout 60 "$tests" --gtest_also_run_disabled_tests \
        --gtest_filter=$copy_test >"$dir/log" 2>&1 &
    tests_pid=$!
    asked=$(timeout 60 "$requester" "$tests_pid")
    requester_status=$?
    status=0
    wait "$tests_pid" || status=$?
    echo "round $round ($copy_test), requests across the exit: $asked (the requester's status $requester_status)"
    check "round $round: the program copied a digest and exited with 0" [ "$status" -eq 0 -a -s "$dir/copied" ]
    # Without a manager the text is there only for the moment between the copy and the exit.
    [ $round -le 2 ] && check "round $round: the requests got the text while the program held the clipboard" \
        [ "$(echo "$asked" | sed -n 's/.*answered with the text \([0-9]*\),.*/\1/p')" -gt 0 ]
    check "round $round: every request was answered" [ "$requester_status" -eq 0 ]
done
start_manager 500
copy_then_exit CopyTest.DISABLED_CopyTwiceThenCloseDuringASlowHandOver
start_manager 500
copy_then_exit CopyTest.DISABLED_ANewDigestCopiedDuringAHandOverIsCopiedAfterIt
# A manager that takes the clipboard over during the hand-over, with the time of the request,
# which the X server honours only if it is not older than Korvelin's own.
start_manager 500 at-once
copy_then_exit CopyTest.DISABLED_CopyTwiceThenCloseDuringASlowHandOver
check "the manager's takeover during the hand-over was honoured" grep -q "took over" "$dir/manager.log"
finish
