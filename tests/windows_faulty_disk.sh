#!/bin/sh
# A disk that fails, for the Windows program under Wine: the read shim, built for this machine,
# is preloaded into Wine, whose own read() calls then fail or stall for one file as a test
# needs; each test reads what the user is told, or that nothing is. Last, a read that never
# returns (stuck_read.sh).
#   windows_faulty_disk.sh KORVELIN_TESTS_EXE READ_SHIM_SOURCE
set -eu
tests="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cc -shared -fPIC -O2 -o "$dir/read_shim.so" "$2" -ldl

# run_with_fault MODE TEST: the test, with the shim failing reads of a new file of three blocks
# of 2 MiB, the worker's reads, as the mode says.
run_with_fault() {
    rm -f "$dir/faulty" "$dir/faulty.stalling"
    head -c $((3 * 2097152)) /dev/urandom >"$dir/faulty"
    wineserver -k 2>/dev/null || true # a Wine server started without the shim would serve this run
    KORVELIN_SHIM_PATH="$dir/faulty" KORVELIN_SHIM_MODE="$1" \
        KORVELIN_FAULTY_FILE="Z:$(echo "$dir/faulty" | tr / '\\')" \
        LD_PRELOAD="$dir/read_shim.so" wine "$tests" --gtest_filter="$2"
    wineserver -w
}

run_with_fault eio@2 WorkerTest.AFailedReadIsReportedInTheSystemsOwnWords
run_with_fault stall:1500@2 ShimTest.ClosingWhileAReadIsStuckTakesTheWindowOffTheScreenAtOnce
run_with_fault stall-eio:1000@2 ShimTest.AReadThatFailsAfterTheCloseIsNotReported
sh "$(dirname "$0")/stuck_read.sh" "$tests" "$dir/read_shim.so" wine
