# The Debian systems that the suite is run in beside this machine's own: each made once with
# debootstrap from the archive that this machine's apt sources name, with the packages it is
# given, into a cache under a key of what it is made of; a later run reuses it and leaves it as
# it found it. Sourced, after deps.sh and cleanup.sh and with root set to the repository's
# folder, by test-debian13.sh and test-arm64.sh, which run as root and take down what they
# mounted whatever ends them.
#
#   korvelin_system CACHE RELEASE ARCH PACKAGES [FOREIGN]
#                               names the system (sets system, chroot_dir and its fields); FOREIGN
#                               is a second architecture whose packages it may install
#                               (PACKAGES may name them as package:FOREIGN)
#   korvelin_make_system        makes it, unless a run has finished making it already
#   korvelin_mount_system       mounts what programs inside need: proc, sys, dev and a tmpfs on /tmp
#   korvelin_in_system COMMAND... runs the command inside, as root, in an environment of its own
#   korvelin_free_display       sets display_number to an X display that no server holds, here or
#                               in a chroot (they share the abstract sockets)
# KORVELIN_SYSTEM_HOST_ROOT names a folder whose dev and sys are bound in instead of the
# machine's own (the scripts' own test).

korvelin_archives() { apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' | sort -u; }

korvelin_system() {
    system_cache=$1
    system_release=$2
    system_arch=$3
    system_packages=$4
    system_foreign=${5:-}
    # The archives of the machine's own binary entries, the main one and the security one, as
    # apt itself reads them from its sources.
    archives=$(korvelin_archives)
    [ -n "$archives" ] || { apt-get update -q >/dev/null && archives=$(korvelin_archives); }
    mirror=$(printf '%s\n' "$archives" | awk '$2 !~ /-(security|updates|backports)$/ {sub("/$", "", $1); print $1; exit}')
    security=$(printf '%s\n' "$archives" | awk '$2 ~ /-security$/ {sub("/$", "", $1); print $1; exit}')
    [ -n "$mirror" ] || { echo "no Debian archive in this machine's apt sources" >&2; exit 1; }
    # What the system is made of; "recipe" counts changes to how it is made below. A system of
    # this machine's architecture and no other keeps the key it has always had.
    recipe=1
    what="$recipe $system_release $mirror $security $system_packages $KORVELIN_TEST_LOCALES"
    [ "$system_arch" = amd64 ] && [ -z "$system_foreign" ] || what="$what $system_arch $system_foreign"
    key=$(echo "$what" | sha256sum | cut -c1-16)
    system="$system_cache/$key"
    chroot_dir="$system/root"
}

# The machine's /dev and /sys are bound in as slaves: what is mounted or unmounted below them
# inside never reaches the machine's own.
korvelin_mount_system() {
    for point in proc sys dev tmp; do
        mkdir -p "$chroot_dir/$point"
    done
    mount -t proc proc "$chroot_dir/proc"
    mount --rbind "${KORVELIN_SYSTEM_HOST_ROOT:-}/sys" "$chroot_dir/sys"
    mount --make-rslave "$chroot_dir/sys"
    mount --rbind "${KORVELIN_SYSTEM_HOST_ROOT:-}/dev" "$chroot_dir/dev"
    mount --make-rslave "$chroot_dir/dev"
    mount -t tmpfs tmpfs "$chroot_dir/tmp"
    cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
}

# Its home is the run's /tmp, so that what programs keep there (settings, caches, recent files)
# goes with the run.
korvelin_in_system() {
    korvelin_wait chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive KORVELIN_RUNS="$KORVELIN_RUNS" "$@"
}

korvelin_make_system() {
    [ -f "$system/.complete" ] && return 0
    echo "Making the Debian system $system_release ($system_arch${system_foreign:+ with $system_foreign}) in $system (some minutes the first time)"
    # What a run that was stopped left, once nothing of it runs or is mounted there.
    korvelin_stop_rooted_in "$chroot_dir"
    korvelin_remove_tree "$system"
    mkdir -p "$system"
    # The packages that debootstrap fetched are kept beside the systems, for the next one.
    mkdir -p "$system_cache/packages"
    korvelin_wait debootstrap --arch="$system_arch" --variant=minbase --cache-dir="$(realpath "$system_cache/packages")" \
        "$system_release" "$chroot_dir" "$mirror" >"$system/debootstrap.log" 2>&1 ||
        { tail -n 20 "$system/debootstrap.log" >&2; exit 1; }
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$system_release" "$system_release"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$system_release"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$chroot_dir/etc/apt/sources.list.d/debian.sources"
    rm -f "$chroot_dir/etc/apt/sources.list"
    korvelin_mount_system
    [ -z "$system_foreign" ] || korvelin_in_system dpkg --add-architecture "$system_foreign"
    korvelin_in_system apt-get update -q
    packages=$system_packages
    for package in $KORVELIN_IF_THE_RELEASE_HAS; do
        korvelin_in_system apt-cache policy "$package" | grep -q 'Candidate: [^(]' ||
            packages=$(echo " $packages " | sed "s/ $package / /")
    done
    # shellcheck disable=SC2086
    korvelin_in_system apt-get install -y -q --no-install-recommends $packages
    if [ -x "$chroot_dir/usr/sbin/locale-gen" ]; then
        cp "$root/scripts/deps.sh" "$chroot_dir/tmp/deps.sh"
        korvelin_in_system sh -c '. /tmp/deps.sh && korvelin_generate_locales'
    fi
    korvelin_in_system apt-get clean
    korvelin_unmount_below "$chroot_dir"
    touch "$system/.complete"
}

korvelin_free_display() {
    display_number=90
    while [ -e "/tmp/.X$display_number-lock" ] || grep -q "@/tmp/.X11-unix/X$display_number\$" /proc/net/unix; do
        display_number=$((display_number + 1))
    done
}

# korvelin_start_display [IN]: starts a virtual display, Xvfb of the chroot IN or else of this
# machine, on a number that no display holds here or inside, and sets display_number,
# display_pid and display_lock. A display inside holds its number outside too, by a lock file
# that the caller removes (display_lock); this machine's Xvfb takes its own (display_lock empty).
korvelin_start_display() {
    korvelin_free_display
    display_lock=""
    # exec all the way down, so that the process started here is Xvfb itself, which the clean-up ends.
    if [ -n "${1:-}" ]; then
        (exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin KORVELIN_RUNS="$KORVELIN_RUNS" \
            Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1) &
        display_pid=$!
        display_lock="/tmp/.X$display_number-lock"
        printf '%10d\n' "$display_pid" >"$display_lock"
    else
        (exec Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1) &
        display_pid=$!
    fi
    korvelin_tries=0
    until grep -q "@/tmp/.X11-unix/X$display_number\$" /proc/net/unix || [ $korvelin_tries -ge 100 ]; do
        sleep 0.1
        korvelin_tries=$((korvelin_tries + 1))
    done
}

# korvelin_check_installed DEB DISPLAY: installs the package /work/DEB into the system as a user
# installs it, checks the program it installs on the display :DISPLAY with the suite's own checks
# in /work/korvelin (its files, its window, a digest and a copy by the keyboard alone), and
# removes it again; false if it does not install or a check fails.
korvelin_check_installed() {
    # What a run that was stopped may have left: an install half done, or the package.
    korvelin_in_system dpkg --configure -a >/dev/null 2>&1 || true
    korvelin_in_system dpkg --purge korvelin >/dev/null 2>&1 || true
    if ! korvelin_in_system apt-get install -y -q --no-install-recommends "/work/$1" >/dev/null; then
        echo "FAILED: $1 does not install on $(korvelin_in_system sh -c '. /etc/os-release; echo "$PRETTY_NAME"')"
        return 1
    fi
    korvelin_checked=0
    korvelin_app_id=$(sed -n 's/^set(KORVELIN_APP_ID "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
    for korvelin_check in "installed_check.sh /usr $korvelin_app_id" "keyboard_digest.sh /usr/bin/korvelin"; do
        # shellcheck disable=SC2086
        korvelin_in_system env DISPLAY=":$2" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
            sh /work/korvelin/tests/$korvelin_check || korvelin_checked=1
    done
    korvelin_in_system dpkg --purge korvelin >/dev/null 2>&1 || true
    return $korvelin_checked
}
