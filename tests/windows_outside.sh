#!/bin/sh
# korvelin.exe as a user meets it under Wine, seen only from outside, from other X clients: its
# window titled Korvelin appears; a file dragged onto it from another program is hashed and
# Copy Result puts the digest that md5sum gives on the X clipboard; closing the window during a
# large file ends the program at once with exit code 0; Tab to each link and Enter (or Space)
# opens its web address in the browser, which Wine starts as xdg-open here.
#   windows_outside.sh KORVELIN.EXE    (WINEPREFIX as the suite's; needs a display)
set -u
here=$(dirname "$0")
. "$here/window.sh"
exe="$1"
dir=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$dir"' EXIT

# Sets id, X, Y and W to the mapped, full-sized window titled Korvelin (Wine has hidden helper
# windows of that name); id stays empty if none appears.
find_window() {
    id=""
    for _ in $(seq 1 150); do
        for w in $(xwininfo -root -tree | awk '/"Korvelin": \(/ {print $1}'); do
            info=$(xwininfo -id "$w")
            if text_has "$info" IsViewable && [ "$(printf '%s\n' "$info" | awk '/Width:/ {print $2}')" -ge 500 ]; then
                eval "$(printf '%s\n' "$info" | awk '/Absolute upper-left X/ {print "X="$4} /Absolute upper-left Y/ {print "Y="$4} /Width:/ {print "W="$2}')"
                id=$w
                return
            fi
        done
        sleep 0.2
    done
}

# drag FILE: drags it from a second program (a GTK drag source) onto the path box.
drag() {
    rm -f "$dir/ready"
    /usr/bin/python3 "$here/drag_source.py" "$dir/ready" "file://$1" >"$dir/drag" 2>/dev/null &
    source=$!
    for _ in $(seq 1 100); do [ -f "$dir/ready" ] && break; sleep 0.1; done
    xdotool mousemove 60 60
    xdotool mousedown 1
    for s in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((60 + (X + W / 2 - 60) * s / 10)) $((60 + (Y + 68 - 60) * s / 10))
        sleep 0.05
    done
    xdotool mouseup 1
    wait $source
    cat "$dir/drag"
}

# start FILE: starts the program, waits for its window and drags the file onto it; sets verdict
# to what the drag source was told.
start() {
    wine "$exe" >/dev/null 2>&1 &
    pid=$!
    find_window
    verdict="no window"
    [ -n "$id" ] && verdict=$(drag "$1")
}

# close: closes the window from the keyboard (Alt+F4) and sets status to the program's exit code.
close() {
    xdotool mousemove $((X + 20)) $((Y + 40)) click 1 key alt+F4
    wait $pid
    status=$?
}

# The buttons' places in the window as Wine draws it (its caption included), from the right.
click_calculate() { xdotool mousemove $((X + W - 59)) $((Y + 131)) click 1; }
click_copy() { xdotool mousemove $((X + W - 52)) $((Y + 98)) click 1; }
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

# 1. A digest, copied.
head -c 3000000 /dev/urandom >"$dir/file.bin"
expected=$(md5sum "$dir/file.bin" | cut -c1-32 | tr a-f A-F)
wineserver -p 30 # keeps Wine's clipboard owner alive once the program has exited
start "$dir/file.bin"
check "the window titled Korvelin appears and takes a file dragged from another program" [ "$verdict" = accepted ]
click_calculate
copied=""
for _ in $(seq 1 50); do
    click_copy # does nothing while the button is disabled
    sleep 0.2
    copied=$(clipboard)
    [ "$copied" = "$expected" ] && break
done
xdotool key Return # the "Copy Success!" message
echo "md5sum: $expected; the clipboard: $copied"
check "Copy Result puts md5sum's digest on the X clipboard" [ "$copied" = "$expected" ]
close
check "the program exits with 0" [ "$status" -eq 0 ]
after=$(clipboard)
echo "the clipboard after the exit: $after"
check "the digest can still be pasted after the program has exited" [ "$after" = "$expected" ]

# 2. Closing during a large file.
truncate -s 2G "$dir/large.bin"
start "$dir/large.bin"
check "the window appears again and takes the large file" [ "$verdict" = accepted ]
click_calculate
reading=0
for _ in $(seq 1 100); do
    ls -l /proc/$pid/fd 2>/dev/null | grep -q large.bin && { reading=1; break; }
    sleep 0.05
done
check "the program is reading the large file" [ $reading -eq 1 ]
started=$(date +%s%N)
close
took=$((($(date +%s%N) - started) / 1000000))
echo "closed during the calculation: the program ended ${took} ms after the close, with $status"
check "the program closed during a calculation exits with 0" [ "$status" -eq 0 ]
# 3. The links from the keyboard alone: the browser is a stand-in that notes what it was given.
mkdir "$dir/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$dir" >"$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
opened() { grep -qxF "$1" "$dir/opened" 2>/dev/null; }
# follow TABS KEY URL: a fresh window, Tab so many times from the Type list, then the key.
follow() {
    rm -f "$dir/opened"
    PATH="$dir/bin:$PATH" wine "$exe" >/dev/null 2>&1 &
    pid=$!
    find_window
    xdotool windowactivate --sync "$id" >/dev/null 2>&1
    for _ in $(seq 1 "$1"); do xdotool key Tab; done
    xdotool key "$2"
    check "$2 on the link to $3 opens it in the browser" wait_until 20 opened "$3"
    close
}
# Type, File Path, Browse..., Result, Calculate (Copy Result is disabled), then the two links.
follow 5 Return https://korvelin.example/
follow 6 Return https://korvelin.example/donate.html
follow 6 KP_Enter https://korvelin.example/donate.html
follow 5 space https://korvelin.example/
finish
