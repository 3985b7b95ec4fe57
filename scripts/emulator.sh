# arm64 programs run here under qemu-user (qemu-user-static) for as long as the calling script
# runs, and no longer: the kernel is told of the emulator (binfmt_misc) through a mount of its
# own in a mount namespace of its own, held by a small process. When the script ends that process
# takes the entry back; if it is killed, its mount goes with it, and with the mount whatever it
# registered (unless the machine has binfmt_misc mounted itself: then the entry is taken back by
# name). The entry is opened with the F flag, so programs in chroots run under it too.
# The emulator is Debian's qemu-user-static, unpacked into CACHE/qemu-<version> and not
# installed: installing it would register its emulators with the machine for good (at every
# boot, through systemd's binfmt.d). Sourced, after cleanup.sh.
#   korvelin_emulate_arm64 CACHE  registers it; false if the kernel refuses
#   korvelin_stop_emulating       takes it back, now

korvelin_emulator=""
korvelin_emulate_arm64() {
    [ -z "$korvelin_emulator" ] || return 0
    korvelin_unpack_emulator "$1" || return 1
    korvelin_emulator_name="korvelin-aarch64-$$"
    korvelin_emulator_ready=$(mktemp)
    # The ELF header of an arm64 program, and what of it must match, as qemu-user-static's own
    # entry has them; the kernel reads the \x escapes.
    magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    # Under this name qemu takes the program's own first argument from the kernel (the P flag).
    interpreter="$korvelin_qemu/usr/libexec/qemu-binfmt/aarch64-binfmt-P"
    unshare --mount --propagation private sh -c '
        entry=/proc/sys/fs/binfmt_misc/$1
        sleeper=""
        take_back() {
            [ -e "$entry" ] && echo -1 >"$entry"
            [ -z "$sleeper" ] || { kill "$sleeper" && wait "$sleeper"; } 2>/dev/null
            exit 0
        }
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 1
        trap take_back TERM INT HUP
        printf "%s" ":$1:M::$2:$3:$4:OPF" >/proc/sys/fs/binfmt_misc/register || exit 1
        echo registered >"$5"
        while kill -0 "$6" 2>/dev/null; do
            sleep 1 &
            sleeper=$!
            wait "$sleeper"
        done
        take_back' korvelin-emulator "$korvelin_emulator_name" "$magic" "$mask" "$interpreter" \
        "$korvelin_emulator_ready" $$ &
    korvelin_emulator=$!
    until [ -s "$korvelin_emulator_ready" ]; do
        kill -0 "$korvelin_emulator" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$korvelin_emulator_ready" ]; then
        rm -f "$korvelin_emulator_ready"
        echo "the kernel did not take the arm64 emulator (binfmt_misc)" >&2
        korvelin_emulator=""
        return 1
    fi
    rm -f "$korvelin_emulator_ready"
}

# korvelin_unpack_emulator CACHE: sets korvelin_qemu to the folder that holds the archive's
# qemu-user-static, unpacked there the first time with only its arm64 emulator.
korvelin_unpack_emulator() {
    korvelin_qemu_version=$(apt-cache policy qemu-user-static | sed -n 's/^ *Candidate: \([^(].*\)$/\1/p' | tr ':~' '__')
    if [ -z "$korvelin_qemu_version" ]; then
        apt-get update -q >/dev/null
        korvelin_qemu_version=$(apt-cache policy qemu-user-static | sed -n 's/^ *Candidate: \([^(].*\)$/\1/p' | tr ':~' '__')
    fi
    [ -n "$korvelin_qemu_version" ] || { echo "no qemu-user-static in this machine's apt sources" >&2; return 1; }
    korvelin_qemu="$1/qemu-$korvelin_qemu_version"
    [ -x "$korvelin_qemu/usr/bin/qemu-aarch64-static" ] && return 0
    korvelin_download=$(mktemp -d)
    chmod 0755 "$korvelin_download"
    (cd "$korvelin_download" && apt-get download -q qemu-user-static >/dev/null 2>&1) &&
        rm -rf "$korvelin_qemu.part" && mkdir -p "$1" &&
        dpkg-deb -x "$korvelin_download"/qemu-user-static_*.deb "$korvelin_qemu.part" &&
        find "$korvelin_qemu.part/usr/bin" "$korvelin_qemu.part/usr/libexec" ! -type d ! -name qemu-aarch64-static \
            ! -name aarch64-binfmt-P -delete &&
        mv "$korvelin_qemu.part" "$korvelin_qemu"
    korvelin_unpacked=$?
    rm -rf "$korvelin_download"
    [ $korvelin_unpacked -eq 0 ] || echo "could not fetch and unpack qemu-user-static" >&2
    return $korvelin_unpacked
}

korvelin_stop_emulating() {
    [ -n "$korvelin_emulator" ] || return 0
    kill -TERM "$korvelin_emulator" 2>/dev/null
    wait "$korvelin_emulator" 2>/dev/null
    korvelin_emulator=""
}
