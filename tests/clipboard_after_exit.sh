#!/bin/sh
# The digest that Copy Result put on the clipboard can still be pasted after the program has
# exited, when the desktop runs a clipboard manager (here a small one of the tests' own).
set -u
. "$(dirname "$0")/window.sh"
tests="$1"
manager="$2"
dir=$(mktemp -d)
trap 'kill $manager_pid 2>/dev/null; rm -rf "$dir"' EXIT

"$manager" "$dir/ready" 120 &
manager_pid=$!
i=0
while [ ! -f "$dir/ready" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the clipboard manager is running" [ -f "$dir/ready" ]

KORVELIN_COPIED="$dir/copied" "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter=EndingTest.DISABLED_CopyResultThenExit >"$dir/log" 2>&1
status=$?
check "the program copied a digest and exited with 0" [ "$status" -eq 0 ] && [ -s "$dir/copied" ]
[ "$status" -eq 0 ] || cat "$dir/log"
pasted=$(timeout 10 xclip -o -selection clipboard 2>/dev/null)
echo "copied: $(cat "$dir/copied" 2>/dev/null); pasted after exit: $pasted"
check "the clipboard still holds the digest after the program has exited" [ "$pasted" = "$(cat "$dir/copied")" ]
finish
