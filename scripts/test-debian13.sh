#!/bin/sh
# Runs the README's test command inside a Debian 13 (trixie) system, then installs the Debian
# package there and checks the installed program (tests/installed_check.sh, and a digest and a
# copy by the keyboard, tests/keyboard_digest.sh). The package is the
# one that KORVELIN_DEB names (check-release.sh leaves the release's in build/release-check/),
# or else one built here as a release builds it.
#
# The system is made once, with every package the suite needs, and reused (scripts/chroot.sh).
# Run as root. Whatever ends it, nothing it started goes on and nothing stays mounted in the
# system; a system that a run did not finish is removed only once nothing runs or is mounted
# inside it.
#   scripts/test-debian13.sh [--prepare]   (KORVELIN_DEBIAN13_CACHE overrides /var/cache/korvelin-debian13)
# With --prepare it only makes the system, if it is not there yet. KORVELIN_DEBIAN13_HOST_ROOT
# names a folder whose dev and sys are bound in instead of the machine's own (the scripts' own test).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
. "$root/scripts/cleanup.sh"
. "$root/scripts/chroot.sh"
release=trixie
cache=${KORVELIN_DEBIAN13_CACHE:-/var/cache/korvelin-debian13}
korvelin_install_deps debian13

packages="$(korvelin_packages test) $(korvelin_packages display) git ca-certificates"
korvelin_system "$cache" "$release" amd64 "$packages"
KORVELIN_SYSTEM_HOST_ROOT=${KORVELIN_DEBIAN13_HOST_ROOT:-}
lock=""
korvelin_on_exit 'korvelin_stop_marked
    [ -n "$lock" ] && rm -f "$lock"
    korvelin_stop_rooted_in "$chroot_dir"
    korvelin_unmount_below "$chroot_dir" || echo "test-debian13.sh: still mounted in $chroot_dir" >&2'

korvelin_make_system
[ "${1:-}" = --prepare ] && exit 0

# The package to install: the release's, or one built here as release.sh builds it.
deb=${KORVELIN_DEB:-$(ls "$root"/build/release-check/korvelin_*_amd64.deb 2>/dev/null | head -n 1)}
if [ -z "$deb" ]; then
    korvelin_install_deps release
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" >/dev/null &&
        cd build/release && cpack -G DEB -B "$root/build/release/package" >/dev/null)
    deb=$(ls "$root"/build/release/package/korvelin_*_amd64.deb)
fi

# What an earlier run that was killed may have left running or mounted, then this run's mounts.
korvelin_stop_rooted_in "$chroot_dir"
korvelin_unmount_below "$chroot_dir"
korvelin_mount_system
korvelin_in_system dpkg --purge korvelin >/dev/null 2>&1 || true
korvelin_remove_tree "$chroot_dir/work"
mkdir -p "$chroot_dir/work"
git clone -q "$root" "$chroot_dir/work/korvelin"
cp "$deb" "$chroot_dir/work/"

# The virtual display inside, on a number that no display outside holds either.
korvelin_start_display "$chroot_dir"
lock=$display_lock
number=$display_number

echo "Debian 13: $(korvelin_in_system sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), display :$number"
status=0
# With no display given, the suite runs side by side on displays of its own.
korvelin_in_system sh -c 'cd /work/korvelin && ./scripts/test.sh' || status=$?

# The package as a user installs it, and the program it installs.
korvelin_check_installed "$(basename "$deb")" "$number" || status=1
korvelin_remove_tree "$chroot_dir/work"
exit $status
