# arm64 programs run here under qemu-user (qemu-user-static) for as long as the calling script
# runs, and no longer: the kernel is told of the emulator (binfmt_misc) through a mount of its
# own in a mount namespace of its own, held by a small process. When the script ends that process
# takes the entry back; if it is killed, its mount goes with it, and with the mount whatever it
# registered (unless the machine has binfmt_misc mounted itself: then the entry is taken back by
# name). The entry is opened with the F flag, so programs in chroots run under it too. Sourced,
# after cleanup.sh.
#   korvelin_emulate_arm64        registers it; false if the kernel refuses
#   korvelin_stop_emulating       takes it back, now

korvelin_emulator=""
korvelin_emulate_arm64() {
    [ -z "$korvelin_emulator" ] || return 0
    korvelin_emulator_name="korvelin-aarch64-$$"
    korvelin_emulator_ready=$(mktemp)
    # The ELF header of an arm64 program, and what of it must match, as qemu-user-static's own
    # entry has them; the kernel reads the \x escapes.
    magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    interpreter=/usr/libexec/qemu-binfmt/aarch64-binfmt-P
    [ -x "$interpreter" ] || { echo "no $interpreter: install qemu-user-static" >&2; return 1; }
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

korvelin_stop_emulating() {
    [ -n "$korvelin_emulator" ] || return 0
    kill -TERM "$korvelin_emulator" 2>/dev/null
    wait "$korvelin_emulator" 2>/dev/null
    korvelin_emulator=""
}
