#!/bin/sh
# The suite's coarse-times cases on a file system that keeps a file's times to the second (ext4
# with 128-byte inodes), made in an image and mounted here, and without the right to lease a
# file that the user does not own (CAP_LEASE dropped), so that nothing tells Korvelin of writers.
#   coarse_times.sh KORVELIN_TESTS
set -u
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root, to make and mount a file system image"
    exit 1
fi
. "$(dirname "$0")/../scripts/cleanup.sh"
dir=$(mktemp -d)
korvelin_on_exit 'korvelin_remove_tree "$dir"'
truncate -s 32M "$dir/image"
mkfs.ext4 -q -F -I 128 "$dir/image" || exit 1
mkdir "$dir/mnt"
mount -o loop "$dir/image" "$dir/mnt" || exit 1
chmod 1777 "$dir/mnt"
korvelin_wait env TMPDIR="$dir/mnt" KORVELIN_COARSE_TIMES=1 setpriv --bounding-set=-lease --inh-caps=-lease \
    "$1" --gtest_filter='CoarseTimesTest.*'
