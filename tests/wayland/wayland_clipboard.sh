#!/bin/sh
# Copy Result on Wayland compositors, each run headless on a runtime folder and a D-Bus session
# of its own, worked with the compositor's keyboard as a user works it: the digest can be pasted
# by another program (wl-paste) while Korvelin runs, also after another program has copied, and
# after two copies in a row; nothing but text is offered; the compositor's close ends the
# process within the close's bound; the desktop keeps a copy (weston and GNOME's compositor
# themselves, sway through a clipboard manager), and the digest can be pasted once the process
# has gone. The window's
# application id names the installed desktop file.
#   wayland_clipboard.sh KORVELIN_WATCHED KEYBOARD DESKTOP_FILE COMPOSITOR...
# COMPOSITOR is one of: sway weston mutter.
set -u
here=$(dirname "$0")
. "$here/../window.sh"
. "$here/../../scripts/cleanup.sh"
watched="$1"
keyboard="$2"
desktop_file="$3"
shift 3

message_limit_ms=1000 # the longest that a copy may take to confirm itself (no manager answers here)
close_limit_ms=3000   # the longest from a close to the end of the process
margin_ms=3000        # what a busy machine may add to either
success="Copy Success! | Copy to clipboard"

dir=$(mktemp -d)
chmod 755 "$dir"
pids=""
pid=""
keys_fd_open=""
stop_desktop() {
    [ -n "$keys_fd_open" ] && exec 4>&-
    keys_fd_open=""
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    # shellcheck disable=SC2086
    [ -n "$pids" ] && kill $pids 2>/dev/null
    # shellcheck disable=SC2086
    wait $pid $pids 2>/dev/null
    pid="" pids=""
}
# What the compositors' sessions started goes too, and nothing is left holding the test's output.
korvelin_on_exit 'stop_desktop; rm -rf "$dir"'

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

background() {
    "$@" >>"$home/desktop.log" 2>&1 &
    pids="$pids $!"
}

# The compositor's own programs run as an unprivileged user when the tests run as root: sway
# refuses root. Korvelin and the pasting programs are its clients, whoever runs them. In the
# background only: the shell that runs the function becomes the program.
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" "$@"
    else
        exec "$@"
    fi
}

paste() { timeout 5 wl-paste -n 2>/dev/null; }
pasted_is() {
    pasted=$(paste)
    [ "$pasted" = "$1" ] && return 0
    echo "pasted: ${pasted:-nothing}"
    return 1
}

# start_desktop COMPOSITOR: the compositor on a runtime folder and a session bus of its own,
# and a keyboard for it: press CHORD types a chord, close_korvelin closes Korvelin's window.
start_desktop() {
    home="$dir/$1"
    mkdir -p "$home/runtime" "$home/.local/share"
    chmod 700 "$home/runtime"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$home" "$home/runtime"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
    unset DISPLAY WAYLAND_DISPLAY
    export WAYLAND_DISPLAY="korvelin-$1"
    # The bus of the user who runs Korvelin: a bus lets in its own user only.
    dbus-daemon --session --nofork --print-address=3 3>"$home/bus" >"$home/bus.log" 2>&1 &
    pids="$pids $!"
    wait_until 20 test -s "$home/bus" || return 1
    DBUS_SESSION_BUS_ADDRESS=$(cat "$home/bus")
    export DBUS_SESSION_BUS_ADDRESS
    case "$1" in
        sway)
            printf 'output * resolution 1280x1024\nxwayland disable\n' >"$home/sway.conf"
            background as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
                WAYLAND_DISPLAY= sway --config "$home/sway.conf"
            # sway names its socket itself: the first free "wayland-N".
            wait_until 20 sh -c "ls '$home/runtime' | grep -q '^wayland-[0-9]*\$'" || return 1
            WAYLAND_DISPLAY=$(ls "$home/runtime" | grep '^wayland-[0-9]*$' | head -n 1)
            SWAYSOCK=$(ls "$home/runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
            export WAYLAND_DISPLAY SWAYSOCK
            keyboard_command="$keyboard"
            ;;
        weston)
            # Weston's headless back-end has no seat: it runs in a window of a display of its own,
            # which gives it one, with that display's keyboard.
            Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
            pids="$pids $!"
            wait_until 20 test -s "$home/display" || return 1
            x_display=":$(cat "$home/display")"
            # Weston 10 names its back-ends after their modules, later releases by their names.
            backend=x11
            weston --help 2>&1 | grep -q 'x11-backend\.so' && backend=x11-backend.so
            background env DISPLAY="$x_display" weston --backend=$backend --use-pixman --no-config \
                --socket="$WAYLAND_DISPLAY" --width=1200 --height=900 --idle-time=0
            wait_until 20 test -S "$home/runtime/$WAYLAND_DISPLAY" || return 1
            # The display's keys go to the window that the pointer is in.
            DISPLAY="$x_display" xdotool mousemove 600 450
            keyboard_command=""
            ;;
        mutter)
            background mutter --headless --wayland --no-x11 --virtual-monitor 1280x1024 \
                --wayland-display="$WAYLAND_DISPLAY"
            wait_until 20 test -S "$home/runtime/$WAYLAND_DISPLAY" || return 1
            wait_until 20 gdbus introspect --session --dest org.gnome.Mutter.RemoteDesktop \
                --object-path /org/gnome/Mutter/RemoteDesktop >/dev/null 2>&1 || return 1
            keyboard_command="/usr/bin/python3 $here/mutter_keyboard.py"
            ;;
        *) echo "unknown compositor $1" && return 1 ;;
    esac
    if [ -n "$keyboard_command" ]; then
        rm -f "$home/keys"
        mkfifo "$home/keys"
        # shellcheck disable=SC2086
        $keyboard_command <"$home/keys" >"$home/keyboard.log" 2>&1 &
        pids="$pids $!"
        exec 4>"$home/keys"
        keys_fd_open=yes
        wait_until 20 grep -q '^ready$' "$home/keyboard.log" || return 1
    fi
    return 0
}

# press CHORD: types the chord ("alt+p") on the compositor's keyboard; true once it has it.
press() {
    if [ "$compositor" = weston ]; then
        DISPLAY="$x_display" xdotool key "$1"
        return
    fi
    local before
    before=$(grep -c '^ok$' "$home/keyboard.log")
    echo "$1" >&4
    wait_until 10 sh -c "[ \$(grep -c '^ok\$' '$home/keyboard.log') -gt $before ]"
}

# close_korvelin: closes the window as the desktop's user does: sway's kill, GNOME's Alt+F4;
# weston has nothing but the pointer on the window's title bar for it.
close_korvelin() {
    case "$compositor" in
        sway) swaymsg "[app_id=\"^$app_id\$\" title=\"^Korvelin\$\"] kill" >/dev/null ;;
        mutter) press alt+F4 ;;
        weston) touch "$report.close" ;;
    esac
}

# come_back: gives Korvelin's window the keyboard again, as its user does after another
# program has had it: on weston, whose programs that copy or paste take the keyboard for a
# moment, with its window switcher (Super+Tab); elsewhere the keyboard comes back by itself.
come_back() {
    [ "$compositor" = weston ] && press super+Tab
    return 0
}

lines() { grep -c "$1" "$report" 2>/dev/null; }
# has_keyboard: whether Korvelin's window has had the keyboard, as it last said, for half a
# second at least: a program that copies or pastes on a compositor without a clipboard protocol
# for it (weston, GNOME's) takes the keyboard for a moment, and GNOME's compositor does not give
# a new window the keyboard while it is still moving it back.
focus_lines() { grep -E '^(in)?active$' "$report" 2>/dev/null; }
has_keyboard() {
    local before
    before=$(focus_lines)
    [ "$(echo "$before" | tail -n 1)" = active ] || return 1
    sleep 0.5
    [ "$(focus_lines)" = "$before" ]
}
# the_message_has_keyboard COUNT: whether the COUNTth message has the keyboard.
the_message_has_keyboard() {
    [ "$(sed -n "/^message /=" "$report" | sed -n "$1p")" != "" ] || return 1
    sed -n "$(sed -n "/^message /=" "$report" | sed -n "$1p"),\$p" "$report" | grep -q '^inactive$'
}
# copy CASE: presses Copy Result's key and checks that the copy confirmed itself in time, and
# answers the message with Return.
copy() {
    local before started took
    come_back
    check "$compositor, $1: Korvelin's window has the keyboard" wait_until 20 has_keyboard
    before=$(lines '^message ')
    started=$(date +%s%N)
    press alt+p
    wait_until 20 sh -c "[ \$(grep -c '^message ' '$report') -gt $before ]"
    took=$(ms_since "$started")
    seen=$(grep '^message ' "$report" | tail -n 1 | cut -c9-)
    echo "$compositor, $1: \"$seen\" in $took ms"
    check "$compositor, $1: Korvelin says the copy succeeded" [ "$seen" = "$success" ]
    check "$compositor, $1: within ${message_limit_ms} ms and a margin" [ "$took" -le $((message_limit_ms + margin_ms)) ]
    check "$compositor, $1: the message has the keyboard" wait_until 10 the_message_has_keyboard $((before + 1))
    before=$(lines '^answered$')
    press Return
    check "$compositor, $1: the message goes with Return" \
        wait_until 10 sh -c "[ \$(grep -c '^answered\$' '$report') -gt $before ]"
}

text_type() {
    case "$1" in
        text/plain | "text/plain;charset=utf-8" | UTF8_STRING | STRING | TEXT | COMPOUND_TEXT) return 0 ;;
    esac
    return 1
}
only_text_offered() {
    offered=$(timeout 5 wl-paste -l 2>/dev/null)
    [ -n "$offered" ] || return 1
    for type in $offered; do text_type "$type" || return 1; done
}

file="$dir/digest me"
head -c 100000 /dev/urandom >"$file"
chmod 644 "$file"
digest=$(md5sum "$file" | cut -c1-32 | tr a-f A-F)
app_id=$(basename "$desktop_file" .desktop)

for compositor in "$@"; do
    case "$compositor" in
        mutter) package=mutter ;;
        *) package=$compositor ;;
    esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        check "$compositor: its package $package is installed" false
        continue
    fi
    echo "$compositor: $package $(dpkg-query -W -f='${Version}' "$package")"
    if ! start_desktop "$compositor"; then
        check "$compositor: the compositor and its keyboard start (the log follows)" false
        cat "$home/desktop.log" "$home/keyboard.log" 2>/dev/null
        stop_desktop
        continue
    fi
    report="$home/report"
    rm -f "$report" "$report.close"
    # The protocol as Korvelin speaks it, for the window's application id.
    WAYLAND_DEBUG=client GDK_BACKEND=wayland "$watched" "$file" "$report" >"$home/korvelin.log" 2>&1 &
    pid=$!
    check "$compositor: Korvelin's window is shown" wait_until 30 grep -qs '^shown$' "$report"
    said_id=$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$home/korvelin.log" | head -n 1)
    echo "$compositor: the window's application id: '$said_id'; the desktop file: $(basename "$desktop_file")"
    check "$compositor: the window's application id names the desktop file" [ "$said_id.desktop" = "$(basename "$desktop_file")" ]
    if [ "$compositor" = sway ]; then
        check "$compositor: the compositor has the window under that id" \
            wait_until 10 sh -c "swaymsg -t get_tree | grep -q '\"app_id\": \"$app_id\"'"
    fi

    # GNOME's compositor gives a new window the keyboard once the keyboard is used.
    press shift
    check "$compositor: Korvelin's window has the keyboard" wait_until 20 has_keyboard
    press alt+c
    check "$compositor: Calculate's key shows the digest" wait_until 30 grep -qs "^digest $digest\$" "$report"
    copy "the first copy"
    check "$compositor, the first copy: another program pastes the digest" pasted_is "$digest"
    check "$compositor: only text is offered" only_text_offered
    [ -n "${offered:-}" ] && echo "$compositor: offered: $(echo $offered)"

    other="another program's copy on $compositor"
    timeout 5 wl-copy "$other"
    check "$compositor: another program's copy is pasted" wait_until 5 pasted_is "$other"
    copy "the copy after another program's"
    check "$compositor, the copy after another program's: another program pastes the digest" pasted_is "$digest"

    timeout 5 wl-copy "$other, again"
    wait_until 5 pasted_is "$other, again"
    copy "two copies in a row (1)"
    copy "two copies in a row (2)"
    check "$compositor, two copies in a row: another program pastes the digest" pasted_is "$digest"

    if [ "$compositor" = sway ]; then
        # The clipboard manager of sway's users, which keeps the newest copy by serving it
        # itself, late: started only now, so that it cannot put an older copy back over a newer
        # one during the cases above.
        background wl-paste -t text --watch clipman store
        check "$compositor: the clipboard manager has the digest" \
            wait_until 10 grep -qs "$digest" "$home/.local/share/clipman.json"
    fi
    closed=$(date +%s%N)
    close_korvelin
    status=timeout
    wait_until $(((close_limit_ms + margin_ms) / 1000 + 30)) sh -c "! kill -0 $pid 2>/dev/null"
    took=$(ms_since "$closed")
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
    else
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
    fi
    pid=""
    echo "$compositor: the process ended $took ms after the close, with $status"
    check "$compositor: the close ends the process with 0" [ "$status" = 0 ]
    check "$compositor: within ${close_limit_ms} ms of the close and a margin" [ "$took" -le $((close_limit_ms + margin_ms)) ]
    # Weston and GNOME's compositor keep a copy themselves, sway through its clipboard manager.
    check "$compositor: the digest is pasted after the exit" wait_until 5 pasted_is "$digest"
    echo "$compositor: pasted after the exit: $(paste)"
    if [ "$failures" -ne 0 ]; then
        cat "$report" 2>/dev/null
        grep -v '^\[' "$home/korvelin.log" | tail -n 20
        tail -n 20 "$home/desktop.log"
    fi
    stop_desktop
done
finish
