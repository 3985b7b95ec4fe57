#!/bin/sh
# A read that never returns, as on a share whose server has gone, and a close during it: the
# window goes at once, and the process ends by itself, with exit code 0, within the time that a
# close waits for its worker plus a margin, instead of living on unseen with the file open.
#   stuck_read.sh KORVELIN_TESTS READ_SHIM_LIBRARY [wine]
# With "wine", KORVELIN_TESTS is the Windows test program and the shim is preloaded into Wine.
set -u
. "$(dirname "$0")/window.sh"
. "$(dirname "$0")/../scripts/cleanup.sh"
tests="$1"
shim="$2"
runner="${3:-}"
limit_ms=3000 # the close's wait for its worker
margin_ms=4000
dir=$(mktemp -d)
pid=""
korvelin_on_exit 'rm -rf "$dir"'

# Four of the worker's blocks of 2 MiB: the second read is held for an hour.
head -c $((4 * 2097152)) /dev/urandom >"$dir/never"
export KORVELIN_SHIM_PATH="$dir/never" KORVELIN_SHIM_MODE="stall:3600000@2"
if [ "$runner" = wine ]; then
    export KORVELIN_FAULTY_FILE="Z:$(echo "$dir/never" | tr / '\\')" KORVELIN_REPORT="Z:$(echo "$dir/report" | tr / '\\')"
    wineserver -k 2>/dev/null || true # a Wine server started without the shim would serve this run
else
    export KORVELIN_FAULTY_FILE="$dir/never" KORVELIN_REPORT="$dir/report"
fi
LD_PRELOAD="$shim" timeout -s KILL 120 $runner "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter=ShimTest.DISABLED_ClosingDuringAReadThatNeverReturnsEndsTheProgram >"$dir/log" 2>&1 &
pid=$!
i=0
while [ ! -f "$dir/report.closing" ] && kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do
    sleep 0.05
    i=$((i + 1))
done
closing=$(date +%s%N)
status=0
wait $pid || status=$?
ended=$(date +%s%N)
pid=""
[ "$runner" = wine ] && wineserver -w

took_ms=$(((ended - closing) / 1000000))
gone_ms=$(cat "$dir/report.gone" 2>/dev/null || echo none)
echo "the window was off the screen after $gone_ms ms; the process ended $took_ms ms after the close, with $status"
check "the test reached the close" [ -f "$dir/report.closing" ]
check "the process ended with exit code 0" [ "$status" -eq 0 ]
check "the process ended within ${limit_ms} ms and a margin of ${margin_ms} ms" [ "$took_ms" -le $((limit_ms + margin_ms)) ]
check "the process waited for the worker first" [ "$took_ms" -ge $((limit_ms - 500)) ]
check "the window went at once" sh -c '[ "$0" != none ] && [ "$0" -lt 1000 ]' "$gone_ms"
[ "$failures" -eq 0 ] || cat "$dir/log"
finish
