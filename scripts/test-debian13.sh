#!/bin/sh
# Runs the README's test command inside a Debian 13 (trixie) system, then installs the Debian
# package there and checks the installed program (tests/installed_check.sh). The package is the
# one that KORVELIN_DEB names (check-release.sh leaves the release's in build/release-check/),
# or else one built here as a release builds it.
#
# The system is made once with debootstrap from the archive that this machine's own apt sources
# name, with every package the suite needs, into a cache named after the release, the archive,
# the package lists and the locales; a later run reuses it and leaves it as it found it. Run as
# root. Whatever ends it, nothing it started goes on and nothing stays mounted in the system; a
# system that a run did not finish is removed only once nothing runs or is mounted inside it.
#   scripts/test-debian13.sh [--prepare]   (KORVELIN_DEBIAN13_CACHE overrides /var/cache/korvelin-debian13)
# With --prepare it only makes the system, if it is not there yet. KORVELIN_DEBIAN13_HOST_ROOT
# names a folder whose dev and sys are bound in instead of the machine's own (the scripts' own test).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
. "$root/scripts/cleanup.sh"
release=trixie
cache=${KORVELIN_DEBIAN13_CACHE:-/var/cache/korvelin-debian13}
korvelin_install_deps debian13

# The archives of the machine's own binary entries, the main one and the security one, as apt
# itself reads them from its sources.
korvelin_archives() { apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' | sort -u; }
archives=$(korvelin_archives)
[ -n "$archives" ] || { apt-get update -q >/dev/null && archives=$(korvelin_archives); }
mirror=$(printf '%s\n' "$archives" | awk '$2 !~ /-(security|updates|backports)$/ {sub("/$", "", $1); print $1; exit}')
security=$(printf '%s\n' "$archives" | awk '$2 ~ /-security$/ {sub("/$", "", $1); print $1; exit}')
[ -n "$mirror" ] || { echo "test-debian13.sh: no Debian archive in this machine's apt sources" >&2; exit 1; }

packages="$(korvelin_packages test) $(korvelin_packages display) git ca-certificates"
# What the system is made of; "recipe" counts changes to how it is made below.
recipe=1
key=$(echo "$recipe $release $mirror $security $packages $KORVELIN_TEST_LOCALES" | sha256sum | cut -c1-16)
system="$cache/$key"
chroot_dir="$system/root"

host_root=${KORVELIN_DEBIAN13_HOST_ROOT:-}
# The machine's /dev and /sys are bound in as slaves: what is mounted or unmounted below them
# inside never reaches the machine's own.
mount_system() {
    for point in proc sys dev tmp; do
        mkdir -p "$chroot_dir/$point"
    done
    mount -t proc proc "$chroot_dir/proc"
    mount --rbind "$host_root/sys" "$chroot_dir/sys"
    mount --make-rslave "$chroot_dir/sys"
    mount --rbind "$host_root/dev" "$chroot_dir/dev"
    mount --make-rslave "$chroot_dir/dev"
    mount -t tmpfs tmpfs "$chroot_dir/tmp"
    cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
}
in_system() {
    korvelin_wait chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive KORVELIN_RUNS="$KORVELIN_RUNS" "$@"
}
lock=""
korvelin_on_exit 'korvelin_stop_marked
    [ -n "$lock" ] && rm -f "$lock"
    korvelin_stop_rooted_in "$chroot_dir"
    korvelin_unmount_below "$chroot_dir" || echo "test-debian13.sh: still mounted in $chroot_dir" >&2'

if [ ! -f "$system/.complete" ]; then
    echo "Making the Debian 13 system in $system (a few minutes the first time)"
    # What a run that was stopped left, once nothing of it runs or is mounted there.
    korvelin_stop_rooted_in "$chroot_dir"
    korvelin_remove_tree "$system"
    mkdir -p "$system"
    # The packages that debootstrap fetched are kept beside the systems, for the next one.
    mkdir -p "$cache/packages"
    korvelin_wait debootstrap --variant=minbase --cache-dir="$(realpath "$cache/packages")" "$release" "$chroot_dir" "$mirror" >"$system/debootstrap.log" 2>&1 ||
        { tail -n 20 "$system/debootstrap.log" >&2; exit 1; }
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$release" "$release"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$release"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$chroot_dir/etc/apt/sources.list.d/debian.sources"
    rm -f "$chroot_dir/etc/apt/sources.list"
    mount_system
    in_system apt-get update -q
    for package in $KORVELIN_IF_THE_RELEASE_HAS; do
        in_system apt-cache policy "$package" | grep -q 'Candidate: [^(]' ||
            packages=$(echo " $packages " | sed "s/ $package / /")
    done
    # shellcheck disable=SC2086
    in_system apt-get install -y -q --no-install-recommends $packages
    cp "$root/scripts/deps.sh" "$chroot_dir/tmp/deps.sh"
    in_system sh -c '. /tmp/deps.sh && korvelin_generate_locales'
    in_system apt-get clean
    korvelin_unmount_below "$chroot_dir"
    touch "$system/.complete"
fi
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
mount_system
in_system dpkg --purge korvelin >/dev/null 2>&1 || true
korvelin_remove_tree "$chroot_dir/work"
mkdir -p "$chroot_dir/work"
git clone -q "$root" "$chroot_dir/work/korvelin"
cp "$deb" "$chroot_dir/work/"

# The virtual display inside: X's abstract sockets are this machine's, so its number must be
# one that no display outside holds, and it is held outside too (its lock file) while in use.
number=90
while [ -e "/tmp/.X$number-lock" ] || grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix; do
    number=$((number + 1))
done
lock="/tmp/.X$number-lock"
# exec all the way down, so that the process started here is Xvfb itself, which the clean-up ends.
(exec chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/bin:/bin KORVELIN_RUNS="$KORVELIN_RUNS" Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp \
    >/dev/null 2>&1) &
xvfb_pid=$!
printf '%10d\n' "$xvfb_pid" >"$lock"
i=0
until grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix || [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done

echo "Debian 13: $(in_system sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), display :$number"
status=0
# With no display given, the suite runs side by side on displays of its own.
in_system sh -c 'cd /work/korvelin && ./scripts/test.sh' || status=$?

# The package as a user installs it, and the program it installs.
name=$(basename "$deb")
installed=0
in_system apt-get install -y -q --no-install-recommends "/work/$name" >/dev/null || installed=$?
if [ "$installed" -ne 0 ]; then
    echo "FAILED: $name does not install on Debian 13"
    status=1
else
    in_system env DISPLAY=":$number" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
        sh /work/korvelin/tests/installed_check.sh /usr "$(sed -n 's/^set(KORVELIN_APP_ID "\(.*\)")$/\1/p' "$root/CMakeLists.txt")" ||
        status=1
fi
in_system dpkg --purge korvelin >/dev/null 2>&1 || true
korvelin_remove_tree "$chroot_dir/work"
exit $status
