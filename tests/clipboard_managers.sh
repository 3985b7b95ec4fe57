#!/bin/sh
# The digest that Copy Result copies, with the clipboard managers that Debian ships, each on a
# display, a D-Bus session and a home of its own, as a new user meets them: a copy of another
# GTK program is kept first; then Korvelin copies its digest once, or twice, is closed as a
# window manager closes it, and the digest can still be pasted once the process has gone; and
# after that the manager keeps another program's copy again, as before Korvelin ran. Each copy
# is confirmed within a bound and the process ends within the close's bound.
#   clipboard_managers.sh KORVELIN_DRIVEN MANAGER...
# MANAGER is one of: xfsettingsd xfce4-clipman parcellite clipit diodon gpaste. One that this
# Debian release does not have is left out, with a note; one that it has must be installed.
set -u
here=$(dirname "$0")
. "$here/window.sh"
. "$here/../scripts/cleanup.sh"
driven="$1"
shift

hand_over_limit_ms=1000 # the longest that a copy waits for a manager's answer
close_limit_ms=3000     # the longest from a close to the end of the process
margin_ms=3000          # what a busy machine may add to either
# A person's hand between the copy's confirmation and the window's close button: managers
# that watch the clipboard by polling it (parcellite looks every half second) see the digest
# within it.
hand_ms=1000

dir=$(mktemp -d)
display_pid=""
bus_pid=""
manager_pids=""
busy_pids=""
pid=""
stop_desktop() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    # shellcheck disable=SC2086
    [ -n "$busy_pids" ] && kill $busy_pids 2>/dev/null
    # shellcheck disable=SC2086
    [ -n "$manager_pids" ] && kill $manager_pids 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null
    # shellcheck disable=SC2086
    wait $pid $busy_pids $manager_pids $bus_pid $display_pid 2>/dev/null
    pid="" busy_pids="" manager_pids="" bus_pid="" display_pid=""
}
# A run that is stopped (ctest's time-out) ends its desktops too, with what their sessions started.
korvelin_on_exit 'stop_desktop; rm -rf "$dir"'


paste() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
owned() { [ "$(/usr/bin/python3 "$here/selection_owner.py" "$1")" != 0x0 ]; }
# kept TEXT: whether the manager keeps the text as it keeps a copy: on the clipboard, or, for
# GPaste, which with its defaults restores no program's copy once that program has gone (its
# own choice, as CopyQ's), as the newest entry of its history, from which the user pastes it.
kept() {
    [ "$(paste)" = "$1" ] && return 0
    [ "$manager" = gpaste ] && [ "$(gpaste-client history 2>/dev/null | sed -n '1s/^[^:]*: //p')" = "$1" ]
}

# start_desktop MANAGER: a display, a session bus and a home of their own, and the manager.
start_desktop() {
    home="$dir/$1"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
    # The display takes a number that no other server uses, here or outside a chroot.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
    display_pid=$!
    wait_until 20 test -s "$home/display" || return 1
    export DISPLAY=":$(cat "$home/display")"
    dbus-daemon --session --nofork --print-address=3 3>"$home/bus" >"$home/bus.log" 2>&1 &
    bus_pid=$!
    wait_until 20 test -s "$home/bus" || return 1
    DBUS_SESSION_BUS_ADDRESS=$(cat "$home/bus")
    export DBUS_SESSION_BUS_ADDRESS
    # The managers' own settings from their defaults, as for a new user.
    unset GSETTINGS_BACKEND
    case "$1" in
        xfsettingsd)
            start_manager xfsettingsd --disable-wm-check
            wait_until 20 owned CLIPBOARD_MANAGER
            ;;
        xfce4-clipman)
            # Clipman lives in a system tray.
            start_manager trayer --edge top --align right --widthtype request --height 24
            wait_until 20 owned _NET_SYSTEM_TRAY_S0
            start_manager xfce4-clipman
            wait_until 20 owned CLIPBOARD_MANAGER
            ;;
        parcellite) start_manager parcellite ;;
        # Debian 12's /usr/bin/clipit only says that ClipIt is deprecated.
        clipit) start_manager "$(command -v clipit.real || echo clipit)" ;;
        diodon) start_manager diodon ;;
        # Started by the session bus, as a session starts it: the client's first call does so.
        # (Started beside the bus, it may still be starting when the client's call has the bus
        # start a second one.)
        gpaste) wait_until 20 sh -c 'gpaste-client history >/dev/null 2>&1' ;;
        *) echo "unknown manager $1" && return 1 ;;
    esac
    # A manager is ready once another program's copy is kept after that program has exited.
    wait_until 60 other_copy_kept "ready $1" || { cat "$home/copies.log"; return 1; }
}

start_manager() {
    "$@" >>"$home/manager.log" 2>&1 &
    manager_pids="$manager_pids $!"
}

# other_copy_kept TEXT: a GTK program copies the text and exits, as zenity or a text editor
# does; true when the text can be pasted once it has gone.
other_copy_kept() {
    local started=$(date +%s%N)
    timeout 20 /usr/bin/python3 "$here/gtk_copy.py" "$1" >>"$home/copies.log" 2>&1 || return 1
    wait_until 5 kept "$1" && return 0
    echo "copied \"$1\" in $((($(date +%s%N) - started) / 1000000)) ms; pasted: $(paste)" >>"$home/copies.log"
    return 1
}

# korvelin_copies COPIES: starts Korvelin, which copies its digest COPIES times with Copy Result
# (0: once, from the result box with Ctrl+C), closes it as a window manager does once a
# person's hand has got to the close button, and checks what the user sees.
korvelin_copies() {
    case "$1" in
        0) case_name="$manager, Ctrl+C in the result box${load_note:-}" ;;
        1) case_name="$manager, 1 copy${load_note:-}" ;;
        *) case_name="$manager, $1 copies" ;;
    esac
    failed_before=$failures
    rm -f "$dir/report"
    korvelin_start "$home/korvelin.log" "$driven" "$file" "$1" "$dir/report"
    korvelin_window
    wait_until 60 grep -q '^done$' "$dir/report" 2>/dev/null
    sleep_ms $hand_ms
    closed=$(date +%s%N)
    /usr/bin/python3 "$here/close_window.py" "$window" 2>/dev/null
    status=timeout
    wait_until $(((close_limit_ms + margin_ms) / 1000 + 30)) sh -c "! kill -0 $pid 2>/dev/null"
    if ! kill -0 "$pid" 2>/dev/null; then
        ended=$(date +%s%N)
        status=0
        wait "$pid" || status=$?
    else
        ended=$(date +%s%N)
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
    fi
    pid=""
    took_ms=$(((ended - closed) / 1000000))
    copies=$(grep -c '^[0-9A-F]\{32\} ' "$dir/report" 2>/dev/null)
    slowest=$(awk '$2 ~ /^[0-9]+$/ && $2 > m {m = $2} END {print m + 0}' "$dir/report" 2>/dev/null)
    times=$(awk '$2 ~ /^[0-9]+$/ {printf "%s%s", s, $2; s = ", "}' "$dir/report" 2>/dev/null)
    confirmed=$(awk '$1 == d && $2 ~ /^[0-9]+$/ {n++} END {print n + 0}' d="$digest" "$dir/report" 2>/dev/null)
    wait_until 5 kept "$digest" || true
    after=$(paste)
    confirmations=""
    [ "$1" -gt 0 ] && confirmations="confirmed $confirmed of $copies, in $times ms; "
    echo "$case_name: ${confirmations}the process ended $took_ms ms after the close, with $status;" \
        "pasted after the exit: ${after:-nothing}"
    if [ "$1" -eq 0 ]; then
        check "$case_name: Korvelin copied its digest" grep -q "^$digest keyboard\$" "$dir/report"
    else
        check "$case_name: Korvelin copied its digest" [ "$copies" -eq "$1" ]
    fi
    if [ "$1" -gt 0 ]; then
        check "$case_name: every copy of the digest was confirmed" [ "$confirmed" -eq "$1" ]
        check "$case_name: within ${hand_over_limit_ms} ms and a margin" [ "$slowest" -le $((hand_over_limit_ms + margin_ms)) ]
    fi
    check "$case_name: the process ended with 0" [ "$status" = 0 ]
    check "$case_name: within ${close_limit_ms} ms of the close and a margin" [ "$took_ms" -le $((close_limit_ms + margin_ms)) ]
    check "$case_name: the manager keeps the digest after the exit" kept "$digest"
    if [ "$failures" -ne "$failed_before" ]; then
        cat "$dir/report" "$home/korvelin.log" 2>/dev/null
        # shellcheck disable=SC2086
        ps -o pid,stat,args -p "$(echo $manager_pids | tr ' ' ,)"
        tail -n 5 "$home/manager.log"
    fi
}

sleep_ms() { sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

file="$dir/digest me"
head -c 100000 /dev/urandom >"$file"
# MD5 is preselected.
digest=$(md5sum "$file" | cut -c1-32 | tr a-f A-F)

# The package of each manager, and its program.
package_of() {
    case "$1" in
        xfsettingsd) echo xfce4-settings ;;
        gpaste) echo gpaste-2 ;;
        *) echo "$1" ;;
    esac
}

for manager in "$@"; do
    package=$(package_of "$manager")
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        if apt-cache policy "$package" 2>/dev/null | grep -q 'Candidate: [^(]'; then
            check "$manager: its package $package is installed" false
        else
            echo "$manager: not in this Debian release, not tested"
        fi
        continue
    fi
    echo "$manager: $package $(dpkg-query -W -f='${Version}' "$package")"
    if ! start_desktop "$manager"; then
        check "$manager: the manager keeps a copy of another program's (its log follows)" false
        cat "$home/manager.log"
        stop_desktop
        continue
    fi
    korvelin_copies 1
    korvelin_copies 2
    check "$manager: after Korvelin, another program's copy is kept again" other_copy_kept "after Korvelin, $manager"
    # A manager that polls may ask for the text just as Korvelin gives the clipboard up and
    # exits; the request must be answered all the same. The machine kept busy, one copy and a
    # close again and again, with pauses that fall anywhere in such a manager's period (half a
    # second, and longer than one period, so that the manager has seen the digest); every
    # other round the copy is the result box's own (Ctrl+C), which GTK's clipboard holds.
    # KORVELIN_ROUNDS_UNDER_LOAD: fewer rounds for the polling managers (a sanitizer build's).
    case "$manager" in
        parcellite | clipit) rounds=${KORVELIN_ROUNDS_UNDER_LOAD:-20} ;;
        *) rounds=2 ;;
    esac
    busy_pids=""
    for _ in 1 2; do
        sh -c 'while :; do :; done' &
        busy_pids="$busy_pids $!"
    done
    round=0
    while [ $round -lt $rounds ]; do
        hand_ms=$((600 + round * 137 % 500))
        load_note=", under load, closed $hand_ms ms after the copy"
        korvelin_copies $((1 - round % 2))
        round=$((round + 1))
    done
    # shellcheck disable=SC2086
    kill $busy_pids
    # shellcheck disable=SC2086
    wait $busy_pids 2>/dev/null
    busy_pids=""
    hand_ms=1000
    load_note=""
    check "$manager: after Korvelin under load, another program's copy is kept again" \
        other_copy_kept "after Korvelin under load, $manager"
    korvelin_copies 0
    check "$manager: after Korvelin's Ctrl+C, another program's copy is kept again" \
        other_copy_kept "after the result box's copy, $manager"
    stop_desktop
done
finish
