# What a script leaves behind when it ends, however it ends: nothing. Sourced by the scripts and
# tests that start programs or mount file systems; sourcing it more than once is harmless.
#
# Every program that the script starts from then on carries the script's mark in its environment
# (KORVELIN_RUNS, a list to which each script that sources this adds its own), which programs pass
# on to what they start: also to what a D-Bus session starts, to a daemon that leaves its parent
# and process group, and to programs in a chroot whose `env -i` is given it again. Whatever
# ends the script (its end, INT, TERM or HUP, in dash as in bash) runs what korvelin_on_exit gave
# it, and then ends every program that still carries its mark, TERM first and KILL a few seconds
# later.
#
#   korvelin_on_exit COMMANDS   what the script cleans up itself (first korvelin_stop_marked, where
#                               its programs must have ended before it unmounts what they use)
#   korvelin_wait COMMAND...    runs the command and waits for it in a way that a signal cuts short
#   korvelin_stop_marked        ends the programs that carry the mark, now
#   korvelin_rooted_in DIR      the processes whose root is DIR or below it (a chroot's)
#   korvelin_stop_rooted_in DIR ends them
#   korvelin_mounts_below DIR   the mount points at or below DIR, innermost first
#   korvelin_unmount_below DIR  takes them down; false while anything stays mounted
#   korvelin_remove_tree DIR    removes DIR, but never through anything mounted inside it

if [ -z "${korvelin_run_id:-}" ]; then
    korvelin_run_id="$$-$(date +%s%N)"
    KORVELIN_RUNS="${KORVELIN_RUNS:-}:$korvelin_run_id"
    export KORVELIN_RUNS
    korvelin_exit_commands=""

    korvelin_on_exit() { korvelin_exit_commands="$1"; }

    # The processes that carry this script's mark, but for the script itself, into "marked"; the
    # search's own processes, gone once it is done, are left out.
    korvelin_marked() {
        korvelin_found=$(grep -lzE "^KORVELIN_RUNS=(.*:)?$korvelin_run_id(:|\$)" /proc/[0-9]*/environ 2>/dev/null |
            sed -n 's#^/proc/\([0-9]*\)/environ$#\1#p')
        marked=""
        for korvelin_pid in $korvelin_found; do
            [ "$korvelin_pid" != $$ ] && [ -e "/proc/$korvelin_pid" ] && marked="$marked $korvelin_pid"
        done
        return 0
    }

    korvelin_stop_marked() {
        korvelin_marked
        [ -n "$marked" ] || return 0
        # shellcheck disable=SC2086
        kill -TERM $marked 2>/dev/null || true
        tries=0
        while [ -n "$marked" ] && [ $tries -lt 50 ]; do
            sleep 0.1
            tries=$((tries + 1))
            korvelin_marked
        done
        # shellcheck disable=SC2086
        [ -n "$marked" ] && kill -KILL $marked 2>/dev/null
        return 0
    }

    korvelin_finish() {
        korvelin_status=$?
        trap '' INT TERM HUP
        eval "$korvelin_exit_commands" || true
        korvelin_stop_marked
        trap - EXIT
        exit $korvelin_status
    }
    trap korvelin_finish EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    # A command in the background and a wait for it: a signal ends a wait at once, where a
    # command in the foreground would first be waited for to its end.
    korvelin_wait() {
        "$@" &
        wait $!
    }

    # The processes whose root is DIR or below it, one a line.
    korvelin_rooted_in() {
        korvelin_root=$(realpath -m "$1")
        for korvelin_proc in /proc/[0-9]*; do
            korvelin_link=$(readlink "$korvelin_proc/root" 2>/dev/null) || continue
            case "$korvelin_link" in
                "$korvelin_root" | "$korvelin_root"/*) echo "${korvelin_proc#/proc/}" ;;
            esac
        done
    }

    korvelin_stop_rooted_in() {
        # shellcheck disable=SC2046
        kill -KILL $(korvelin_rooted_in "$1") 2>/dev/null || true
    }

    # Mount points as the kernel lists them, with their octal escapes (\040 for a space) undone.
    korvelin_mounts_below() {
        korvelin_below=$(realpath -m "$1")
        awk -v dir="$korvelin_below" '
            function unescape(s,   out, i, c) {
                out = ""
                for (i = 1; i <= length(s); i++) {
                    c = substr(s, i, 1)
                    if (c == "\\" && substr(s, i + 1, 3) ~ /^[0-7][0-7][0-7]$/) {
                        out = out sprintf("%c", (substr(s, i + 1, 1) * 64) + (substr(s, i + 2, 1) * 8) + substr(s, i + 3, 1))
                        i += 3
                    } else out = out c
                }
                return out
            }
            { point = unescape($5); if (point == dir || index(point, dir "/") == 1) print length(point) " " point }' \
            /proc/self/mountinfo | sort -rn | cut -d' ' -f2-
    }

    korvelin_unmount_below() {
        korvelin_mounts_below "$1" | while IFS= read -r point; do
            umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
        done
        [ -z "$(korvelin_mounts_below "$1")" ]
    }

    korvelin_remove_tree() {
        [ -e "$1" ] || return 0
        if ! korvelin_unmount_below "$1"; then
            echo "Not removing $1: something is still mounted inside it:" >&2
            korvelin_mounts_below "$1" >&2
            return 1
        fi
        rm -rf --one-file-system -- "$1"
    }
fi
