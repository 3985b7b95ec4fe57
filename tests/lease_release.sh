#!/bin/sh
# The lease on a file that Korvelin reads is given up while its descriptor is still that file's:
# before the close, and with success. The system's own trace (strace) of the worker's cases, on
# a file system that grants leases.
#   lease_release.sh KORVELIN_TESTS
set -u
. "$(dirname "$0")/../scripts/cleanup.sh"
dir=$(mktemp -d)
korvelin_on_exit 'korvelin_remove_tree "$dir"'
# LeakSanitizer cannot run under a tracer: the other runs of the sanitizer build check for leaks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
korvelin_wait strace -f -qq -e trace=fcntl,close -o "$dir/trace" \
    "$1" --gtest_filter='WorkerTest.PostsOneEventPerPercentAndTheDigestLast:WorkerTest.EveryFailureEndsWithExactlyOneFailureEvent' ||
    exit 1
# Each line: the thread, then the call; a call that another thread's line interrupts is joined
# again. A lease is the process's, whichever thread gives it up (the handler of its break may run
# on any).
awk '
    function descriptor(line) { sub(/^[0-9]+ +[a-z]+\(/, "", line); sub(/[,)].*/, "", line); return line }
    {
        line = $0
        if (line ~ /<unfinished \.\.\.>$/) { sub(/ *<unfinished \.\.\.>$/, "", line); pending[$1] = line; next }
        if (line ~ /<\.\.\. [a-z]+ resumed>/) { sub(/^.*resumed>/, "", line); line = pending[$1] line; delete pending[$1] }
        k = descriptor(line)
    }
    line ~ / fcntl\([0-9]+, F_SETLEASE, F_RDLCK\) += 0/ { leased[k] = 1; granted++; next }
    line ~ / fcntl\([0-9]+, F_SETLEASE, F_UNLCK/ {
        if (k in leased) {
            if (line !~ /= 0$/) { print "given up with an error: " line; bad++ }
            delete leased[k]; given++
        }
        next
    }
    line ~ / close\([0-9]+/ { if (k in leased) { print "closed while leased: " line; bad++; delete leased[k] } }
    END {
        printf "%d leases granted, %d given up before the close\n", granted, given
        for (k in leased) { print "never given up: " k; bad++ }
        exit (bad > 0 || granted == 0)
    }' "$dir/trace"
