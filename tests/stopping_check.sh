#!/bin/sh
# The scripts that mount or start programs, stopped midway, leave nothing behind:
# - scripts/test-debian13.sh --prepare, stopped by SIGTERM during debootstrap and during its
#   package installs (its mounts up), and killed (SIGKILL, which it cannot act on) with its mounts
#   up: each time nothing it started is left running and nothing stays mounted once the next
#   run has begun, and every next run makes the system anew without touching what it bound in
#   (scratch folders stand for the machine's /dev and /sys);
# - the arm64 emulator that scripts/emulator.sh registers for a script is no longer registered
#   within seconds of that script's SIGTERM or SIGKILL;
# - tests/clipboard_managers.sh, stopped during its rounds under load, ends within seconds and
#   leaves none of its desktops' programs, nor its busy loops, running.
# Run as root, with the network that debootstrap needs; after the suite's build (build/test).
#   tests/stopping_check.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
. "$here/window.sh"
. "$root/scripts/cleanup.sh"
dir=$(mktemp -d /var/tmp/korvelin-stopping.XXXXXX)
korvelin_on_exit 'korvelin_stop_marked; korvelin_remove_tree "$dir"'

# What the system's folder has bound in: device nodes that apt needs, and a file in each folder
# that a removal through a bind would take with it.
host="$dir/host"
mkdir -p "$host/dev" "$host/sys"
cp -a /dev/null /dev/zero /dev/full /dev/random /dev/urandom /dev/tty "$host/dev/"
echo keep >"$host/dev/keep"
echo keep >"$host/sys/keep"
bound_intact() {
    [ "$(cat "$host/dev/keep" "$host/sys/keep" 2>/dev/null)" = "keep
keep" ] && [ -c "$host/dev/null" ] && [ "$(ls "$host/dev" | wc -l)" -eq 7 ]
}
cache="$dir/cache"

# Whether a process whose root is in the cache runs the command NAME.
runs_inside() {
    for pid in $(korvelin_rooted_in "$cache"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$1" && return 0
    done
    return 1
}
nothing_inside() { ! runs_inside "$1"; }
debootstrap_runs() { pgrep -f "^/bin/sh /usr/sbin/debootstrap .*$cache/" >/dev/null; }
# What is left of a maker that has ended: processes that carry this check's mark (all that it
# started and what they started) or have their root in the cache, and mounts in the cache.
left() {
    korvelin_marked
    echo "${marked} $(korvelin_rooted_in "$cache") $(korvelin_mounts_below "$cache")"
}

maker=""
start_maker() {
    KORVELIN_DEBIAN13_CACHE="$cache" KORVELIN_DEBIAN13_HOST_ROOT="$host" \
        sh "$root/scripts/test-debian13.sh" --prepare >>"$dir/maker.log" 2>&1 &
    maker=$!
}
# stop_maker SIGNAL CASE: stops the maker with SIGNAL and waits for it to end.
stop_maker() {
    kill "-$1" "$maker"
    check "$2: the maker ends within 30 s of SIG$1" wait_until 30 sh -c "! kill -0 $maker 2>/dev/null"
    wait "$maker" 2>/dev/null
}
# after CASE: what is left once the maker has ended.
after() {
    what=$(echo $(left))
    echo "$1: left running or mounted: ${what:-nothing}"
    check "$1: nothing left running or mounted" [ -z "$(echo $what)" ]
    check "$1: what was bound in is untouched" bound_intact
}

case_name="SIGTERM during debootstrap"
start_maker
check "$case_name: debootstrap runs" wait_until 300 debootstrap_runs
stop_maker TERM "$case_name"
after "$case_name"

case_name="SIGTERM during the package installs, the mounts up"
start_maker
check "$case_name: the packages are being installed" wait_until 900 runs_inside 'apt-get install'
check "$case_name: the maker's mounts are up" [ -n "$(korvelin_mounts_below "$cache")" ]
stop_maker TERM "$case_name"
after "$case_name"

case_name="SIGKILL with the mounts up"
start_maker
check "$case_name: the packages are being installed" wait_until 900 runs_inside 'apt-get install'
stop_maker KILL "$case_name"
echo "$case_name: left at once: $(korvelin_mounts_below "$cache" | wc -l) mounts"
case_name="the run after a SIGKILL"
start_maker
check "$case_name: makes the system anew (debootstrap runs again)" wait_until 300 debootstrap_runs
check "$case_name: nothing is mounted in the system it removed" [ -z "$(korvelin_mounts_below "$cache")" ]
check "$case_name: nothing runs in it" nothing_inside apt-get
stop_maker TERM "$case_name"
after "$case_name"
grep -q 'Not removing' "$dir/maker.log" && cat "$dir/maker.log"

# The arm64 emulator, registered for a script that is then stopped: by SIGTERM, and by SIGKILL,
# which it cannot act on. Its entry is looked for through a mount of binfmt_misc of the check's own.
entries() {
    unshare --mount sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc && ls /proc/sys/fs/binfmt_misc'
}
registered() { entries | grep -qx "korvelin-aarch64-$1"; }
unregistered() { entries | grep -q '^register$' && ! registered "$1"; }
for signal in TERM KILL; do
    case_name="the emulator's script stopped by SIG$signal"
    # What the script waits on outlives a SIGKILL of it, and is ended here.
    sh -c '. "$1/scripts/cleanup.sh"; . "$1/scripts/emulator.sh"
        korvelin_emulate_arm64 "$2" && { sleep 600 & echo $! >"$3"; wait $!; }' emulated "$root" \
        "${KORVELIN_ARM64_CACHE:-/var/cache/korvelin-arm64}" "$dir/sleeper" >"$dir/emulator.log" 2>&1 &
    script=$!
    if check "$case_name: the emulator is registered" wait_until 30 registered "$script"; then
        kill "-$signal" "$script"
        check "$case_name: its entry is gone within 5 s" wait_until 5 unregistered "$script"
    else
        cat "$dir/emulator.log"
    fi
    wait "$script" 2>/dev/null
    kill "$(cat "$dir/sleeper" 2>/dev/null)" 2>/dev/null
done

# The clipboard managers' table, stopped during its rounds under load.
case_name="the clipboard table stopped under load"
driven="$root/build/test/tests/korvelin_driven"
# A manager with many rounds under load, of those that the release has.
manager=clipit
dpkg-query -W -f='${Status}' parcellite 2>/dev/null | grep -q "install ok installed" && manager=parcellite
sh "$here/clipboard_managers.sh" "$driven" "$manager" >"$dir/table.log" 2>&1 &
table=$!
if check "$case_name: the rounds under load begin" wait_until 300 grep -q 'under load' "$dir/table.log"; then
    kill -TERM "$table"
    stopped=$(date +%s%N)
    check "$case_name: it ends within 10 s" wait_until 10 sh -c "! kill -0 $table 2>/dev/null"
    echo "$case_name: ended $((($(date +%s%N) - stopped) / 1000000)) ms after SIGTERM"
    wait "$table" 2>/dev/null
    korvelin_marked
    echo "$case_name: left running: ${marked:-nothing}"
    check "$case_name: nothing left running" [ -z "$marked" ]
else
    tail -n 20 "$dir/table.log"
fi
finish
