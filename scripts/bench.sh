#!/bin/sh
# Builds Korvelin's benchmark in release mode and runs it on a virtual display. It writes a file
# of 2 GiB (--size MIB) and a 4 GiB sparse file into the folder given (default /tmp), mounts its
# model disks in folders beside them, and removes them all at the end. It starts with the
# program's start-up time in English and in German. Reading cold (the file out of the page
# cache) and the model disks are Linux only; the model disks need /dev/fuse.
#   scripts/bench.sh [--dir FOLDER] [--runs N] [--size MIB] [--media cached,disk,2000,500,100]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps test
korvelin_install_deps bench

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=ON >/dev/null
cmake --build "$build" --target korvelin_bench -j "$(nproc)"
korvelin_generate_locales
# The model disks are mounted by the benchmark, which takes them down and removes its files as it
# ends; whatever ends it (this script stopped, the benchmark killed), neither stays after this script.
. "$root/scripts/cleanup.sh"
folder=/tmp
previous=""
for argument in "$@"; do
    [ "$previous" = --dir ] && folder=$argument
    previous=$argument
done
korvelin_on_exit 'korvelin_stop_marked
    for disk in "$folder"/korvelin-model-disk-*; do
        [ -d "$disk" ] && { korvelin_unmount_below "$disk" && rmdir "$disk" 2>/dev/null; }
    done
    rm -f "$folder/korvelin-bench-file" "$folder/korvelin-bench-4GiB-sparse" "$folder/korvelin-bench-1MiB"'
# First the start-up in English and in German, nine starts each (the median is the figure),
# then the rest in the machine's own language.
run='for lang in C.UTF-8 de_DE.UTF-8; do
         for i in 1 2 3 4 5 6 7 8 9; do LANG=$lang LANGUAGE= LC_ALL= "$0" --startup; done
     done
     exec "$0" "$@"'
if [ -z "${DISPLAY:-}" ]; then
    korvelin_wait xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c "$run" "$build/bench/korvelin_bench" "$@"
else
    korvelin_wait sh -c "$run" "$build/bench/korvelin_bench" "$@"
fi
