#!/bin/sh
# Korvelin for Debian arm64, built and tested on this amd64 machine. Two systems of the
# scripts' own (scripts/chroot.sh) hold everything, so that this machine's own packages and
# architectures stay as they are:
# - the build system: Debian 12 as this machine, with the arm64 libraries beside its own (dpkg's
#   Multi-Arch) and Debian's cross compilers, which build with the presets linux-arm64 and
#   release-arm64; the suite's other programs (the displays, compositors, clipboard managers)
#   are its own, as on an arm64 desktop they would be that desktop's;
# - Debian 13 for arm64, a system of arm64 programs only, into which the package is installed
#   as a user installs it.
# The arm64 programs run under qemu-user (Debian's qemu-user-static, unpacked into the cache),
# which the kernel is told of for this run only (scripts/emulator.sh). Run as root. Whatever ends it, nothing it started goes on, nothing stays
# mounted in either system and the emulator is no longer registered.
#   scripts/test-arm64.sh              the README's whole suite, then the package in Debian 13
#   scripts/test-arm64.sh --package    what tells whether the arm64 build is sound: the package
#                                      and its window, the staged install, the command line, a
#                                      digest and a copy through the window
#   scripts/test-arm64.sh --install DEB  the package DEB installed in Debian 13: its files, its
#                                      window, a digest and a copy (check-release.sh)
#   scripts/test-arm64.sh --prepare    only makes the systems, if they are not there yet
#   scripts/test-arm64.sh --release SOURCE OUT
#                                      builds the release's arm64 package from the release's
#                                      source folder SOURCE into the folder OUT (release.sh)
# After the whole suite, the package installed is the one that KORVELIN_ARM64_DEB names, the
# release's that check-release.sh leaves in build/release-check/, or else one built here as a
# release builds it.
# KORVELIN_ARM64_CACHE overrides /var/cache/korvelin-arm64.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
. "$root/scripts/cleanup.sh"
. "$root/scripts/chroot.sh"
. "$root/scripts/emulator.sh"
mode=${1:---suite}
cache=${KORVELIN_ARM64_CACHE:-/var/cache/korvelin-arm64}
korvelin_install_deps arm64

builder() {
    korvelin_system "$cache" bookworm amd64 \
        "$(korvelin_packages test arm64) $(korvelin_packages display) git ca-certificates" arm64
}
target() { korvelin_system "$cache" trixie arm64 "$(korvelin_packages installed)"; }
builder
builder_root=$chroot_dir
target
target_root=$chroot_dir
# Only a run that holds the systems cleans up in them: one that waits for them leaves the
# other's programs and mounts alone.
holding=""
korvelin_on_exit 'korvelin_stop_marked
    for dir in ${holding:+"$builder_root" "$target_root"}; do
        korvelin_stop_rooted_in "$dir"
        korvelin_unmount_below "$dir" || echo "test-arm64.sh: still mounted in $dir" >&2
    done
    korvelin_stop_emulating'

# One run at a time uses the systems: a release that needs the build system waits here for
# the run that is making it.
mkdir -p "$cache"
exec 9>>"$cache/.lock"
korvelin_wait flock 9
holding=yes
# The arm64 programs run from here on: the makers' package scripts run some.
korvelin_emulate_arm64 "$cache"
builder
korvelin_make_system
target
korvelin_make_system
[ "$mode" = --prepare ] && exit 0

# use builder|target: mounts that system, after what a run that was killed may have left running
# or mounted there, with an empty /work.
use() {
    "$1"
    korvelin_stop_rooted_in "$chroot_dir"
    korvelin_unmount_below "$chroot_dir"
    korvelin_mount_system
    korvelin_remove_tree "$chroot_dir/work"
    mkdir -p "$chroot_dir/work"
}
done_with() {
    "$1"
    korvelin_remove_tree "$chroot_dir/work"
    korvelin_unmount_below "$chroot_dir"
}

# package INSIDE OUT: builds the arm64 package of the sources in the build system's folder INSIDE
# as a release builds it, and copies it into OUT.
package() {
    korvelin_in_system env ${SOURCE_DATE_EPOCH:+"SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"} TZ=UTC LC_ALL=C.UTF-8 sh -c '
        umask 022 && cd "$1" && cmake --preset release-arm64 && cmake --build --preset release-arm64 -j "$(nproc)" &&
        cd build/release-arm64 && cpack -G DEB -B "$1/build/release-arm64/package"' package "$1"
    mkdir -p "$2"
    cp "$chroot_dir$1"/build/release-arm64/package/korvelin_*_arm64.deb "$2/"
}

if [ "$mode" = --release ]; then
    source_dir=$(realpath "$2")
    out=$(realpath "$3")
    use builder
    # The same folder whatever the caller's: no path of the caller's reaches the build.
    inside="/work/$(basename "$source_dir")"
    mkdir -p "$chroot_dir$inside"
    (cd "$source_dir" && tar -c --exclude=./build .) | tar -x -C "$chroot_dir$inside"
    package "$inside" "$out"
    done_with builder
    exit 0
fi

# install DEB: the package as a user installs it into Debian 13 arm64, and the program it
# installs, on a display of this machine's (the chroot shares its abstract sockets).
install() {
    use target
    git clone -q "$root" "$chroot_dir/work/korvelin"
    cp "$1" "$chroot_dir/work/"
    name=$(basename "$1")
    korvelin_start_display
    echo "Installed into: $(korvelin_in_system sh -c '. /etc/os-release; echo "$PRETTY_NAME"') ($(korvelin_in_system dpkg --print-architecture))"
    korvelin_check_installed "$name" "$display_number" || status=1
    kill "$display_pid" 2>/dev/null && wait "$display_pid" 2>/dev/null
    done_with target
}

status=0
if [ "$mode" = --install ]; then
    install "$(realpath "$2")"
    exit $status
fi

use builder
git clone -q "$root" "$chroot_dir/work/korvelin"
echo "Build system: $(korvelin_in_system sh -c '. /etc/os-release; echo "$PRETTY_NAME"') with arm64, under $("$korvelin_qemu/usr/bin/qemu-aarch64-static" --version | head -n 1)"
if [ "$mode" = --package ]; then
    korvelin_in_system sh -c 'cd /work/korvelin && ./scripts/test.sh --arm64 -R "^(package|install|command_line|keyboard_digest)\$"' ||
        status=$?
    done_with builder
    exit $status
fi
# With no display given, the suite runs side by side on displays of its own.
korvelin_in_system sh -c 'cd /work/korvelin && ./scripts/test.sh --arm64' || status=$?

# The package to install: the release's, or one built here as release.sh builds it.
deb=${KORVELIN_ARM64_DEB:-$(ls "$root"/build/release-check/korvelin_*_arm64.deb 2>/dev/null | head -n 1)}
if [ -z "$deb" ]; then
    package /work/korvelin "$root/build/arm64" >/dev/null
    deb=$(ls "$root"/build/arm64/korvelin_*_arm64.deb | head -n 1)
fi
done_with builder
install "$deb"
exit $status
