#!/bin/sh
# The suite's cases for a file whose writers no lease tells of, on a file system made and mounted
# here as the suite's folder for temporary files:
#   tmpfs        memory, whose pages are never written back;
#   ext4         a disk's file system, in an image;
#   fuse         bindfs over a folder (its store), which others can write past the mount;
#   fuse-coarse  bindfs over a store that keeps times to the second (ext4 with 128-byte inodes).
# On tmpfs and ext4 the files are another user's, and Korvelin has no right to lease those
# (CAP_LEASE dropped); on FUSE they are its own, and the mount grants their lease. On ext4 one
# of them last changed years ago.
#   unwatched.sh KIND KORVELIN_TESTS
set -u
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root, to make and mount file systems"
    exit 1
fi
kind=$1
tests=$2
. "$(dirname "$0")/../scripts/cleanup.sh"
dir=$(mktemp -d)
korvelin_on_exit 'korvelin_remove_tree "$dir"'
mkdir "$dir/mnt" "$dir/store"
image() {
    truncate -s 64M "$dir/image" && mkfs.ext4 -q -F "$@" "$dir/image"
}
run="setpriv --bounding-set=-lease --inh-caps=-lease"
case $kind in
tmpfs) mount -t tmpfs -o size=64M korvelin "$dir/mnt" || exit 1 ;;
ext4)
    # With another user's file that last changed years ago, as the system's own tool sets its
    # times on the file system while it is not mounted.
    { image -I 256 && mount -o loop "$dir/image" "$dir/mnt"; } || exit 1
    head -c $((3 * 2 * 1024 * 1024 + 5)) /dev/urandom >"$dir/mnt/long-ago" && chown 65534:65534 "$dir/mnt/long-ago" &&
        umount "$dir/mnt" || exit 1
    for time in mtime ctime; do
        debugfs -w -R "set_inode_field long-ago $time 20200101000000" "$dir/image" 2>/dev/null || exit 1
    done
    mount -o loop "$dir/image" "$dir/mnt" || exit 1
    export KORVELIN_LONG_AGO="$dir/mnt/long-ago"
    ;;
fuse | fuse-coarse)
    if [ "$kind" = fuse-coarse ]; then
        { image -I 128 && mount -o loop "$dir/image" "$dir/store"; } || exit 1
    fi
    bindfs "$dir/store" "$dir/mnt" || exit 1
    run=""
    ;;
*)
    echo "unwatched.sh: no such kind: $kind" >&2
    exit 2
    ;;
esac
chmod 1777 "$dir/mnt"
# shellcheck disable=SC2086 # the command's words
korvelin_wait env TMPDIR="$dir/mnt" KORVELIN_UNWATCHED="$kind" KORVELIN_STORE="$dir/store" $run \
    "$tests" --gtest_filter='UnwatchedTest.*:WorkerTest.AFileOfTheLargestLength*'
