#!/bin/sh
# Builds Korvelin's benchmark in release mode and runs it on a virtual display. It writes a file
# of 2 GiB (--size MIB) and a 4 GiB sparse file into the folder given (default /tmp), mounts its
# model disks in folders beside them, and removes them all at the end. It starts with the
# program's start-up time in English and in German. Reading cold (the file out of the page
# cache) and the model disks are Linux only; the model disks need /dev/fuse. As root it also
# measures, last, what the check for writers costs where no lease is granted (see below).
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
size=2048
previous=""
for argument in "$@"; do
    [ "$previous" = --size ] && size=$argument
    previous=$argument
done
unleased="$folder/korvelin-unleased"
loop=""
korvelin_on_exit 'korvelin_stop_marked
    for disk in "$folder"/korvelin-model-disk-*; do
        [ -d "$disk" ] && { korvelin_unmount_below "$disk" && rmdir "$disk" 2>/dev/null; }
    done
    korvelin_remove_tree "$unleased"
    [ -z "$loop" ] || losetup -d "$loop"
    rm -f "$folder/korvelin-bench-file" "$folder/korvelin-bench-4GiB-sparse" "$folder/korvelin-bench-1MiB"'
# Where no lease is granted, as root: another user's file beside one of the benchmark's own user,
# with the same bytes, on the machine's disk (an ext4 image there, read through a loop device
# past the page cache, whose files' times are set years back while it is not mounted) and on
# tmpfs. The benchmark then runs without the right to lease a file that is not its user's
# (CAP_LEASE), as a user's program does.
lease=""
extra=""
bench="$build/bench/korvelin_bench"
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$unleased/disk" "$unleased/memory"
    truncate -s $((size * 2 + 256))M "$unleased/image"
    mkfs.ext4 -q -F "$unleased/image"
    loop=$(losetup -f --show --direct-io=on "$unleased/image")
    mount "$loop" "$unleased/disk"
    mount -t tmpfs -o size=$((size * 2 + 64))M korvelin-bench "$unleased/memory"
    for place in disk memory; do
        "$bench" --make "$unleased/$place/own" "$size"
        "$bench" --make "$unleased/$place/others" "$size"
        chown 65534:65534 "$unleased/$place/others"
    done
    umount "$unleased/disk"
    for file in own others; do
        for time in mtime ctime; do
            debugfs -w -R "set_inode_field $file $time 20200101000000" "$loop" 2>/dev/null
        done
    done
    mount "$loop" "$unleased/disk"
    lease="setpriv --bounding-set=-lease --inh-caps=-lease"
    extra="--unleased ext4=$unleased/disk:cold,tmpfs=$unleased/memory"
fi
# First the start-up in English and in German, nine starts each (the median is the figure),
# then the rest in the machine's own language.
run='for lang in C.UTF-8 de_DE.UTF-8; do
         for i in 1 2 3 4 5 6 7 8 9; do LANG=$lang LANGUAGE= LC_ALL= "$0" --startup; done
     done
     exec "$0" "$@"'
# shellcheck disable=SC2086 # the command's and the options' words
if [ -z "${DISPLAY:-}" ]; then
    korvelin_wait $lease xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c "$run" "$bench" "$@" $extra
else
    korvelin_wait $lease sh -c "$run" "$bench" "$@" $extra
fi
