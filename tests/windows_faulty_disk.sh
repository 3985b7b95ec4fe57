#!/bin/sh
# A disk that fails a read, for the Windows program under Wine: the read shim, built for this
# machine, is preloaded into Wine, whose own read() calls then fail with EIO for one file from
# its second read on; the test reads what the user is told.
#   windows_faulty_disk.sh KORVELIN_TESTS_EXE READ_SHIM_SOURCE
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cc -shared -fPIC -O2 -o "$dir/read_shim.so" "$2" -ldl
# Three blocks of 256 KiB: the second read fails.
head -c $((3 * 262144)) /dev/urandom >"$dir/faulty"
wineserver -k 2>/dev/null || true # a Wine server started without the shim would serve this run
export KORVELIN_SHIM_PATH="$dir/faulty" KORVELIN_SHIM_MODE="eio@2"
export KORVELIN_FAULTY_FILE="Z:$(echo "$dir/faulty" | tr / '\\')"
status=0
LD_PRELOAD="$dir/read_shim.so" wine "$1" --gtest_filter=WorkerTest.AFailedReadIsReportedInTheSystemsOwnWords || status=$?
wineserver -w
exit $status
