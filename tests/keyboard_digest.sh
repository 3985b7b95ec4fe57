#!/bin/sh
# The program as a user drives it with the keyboard alone, through the real file dialog: Browse
# (Alt+B), the file's path typed into the dialog's location (Ctrl+L), Calculate (Alt+C), then
# Copy Result (Alt+P) once the digest is there; a second program then pastes the clipboard. MD5
# first, then SHA1 chosen in the Type list (Alt+T, Down). Each pasted text must be the file's
# digest as md5sum and sha1sum give it, in upper case, and the copy's message must close on
# Return.
#   keyboard_digest.sh KORVELIN      (needs xdotool and xclip)
set -u
. "$(dirname "$0")/window.sh"
korvelin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/a file to digest.bin"
head -c 300000 /dev/urandom >"$file"
printf 'typed by a user\n' >>"$file"

# The window titled TITLE that is mapped, if there is one.
titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(titled "$1")" ]; }
gone() { [ -z "$(titled "$1")" ]; }
# There is no window manager here to give a new window the focus: the user's click does.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null; }
# Copy Result is disabled until the digest is there: the user presses it again until it copies.
copy_shown() {
    xdotool key alt+p
    wait_until 2 shown 'Copy to clipboard'
}
clipboard() { xclip -o -selection clipboard 2>/dev/null; }

korvelin_start "$dir/program.log" "$korvelin"
korvelin_window
check "the window opens" expr "$window" : '0x' >/dev/null
main=$window
focus "$main"
xdotool key alt+b
check "Alt+B opens the file dialog" wait_until 60 shown 'Select a file'
focus "$(titled 'Select a file')"
xdotool key ctrl+l
xdotool type --delay 10 "$file"
xdotool key Return
check "the dialog closes on the typed path" wait_until 60 gone 'Select a file'

for algorithm in MD5 SHA1; do
    focus "$main"
    if [ "$algorithm" = SHA1 ]; then
        xdotool key alt+t
        xdotool key Down
        expected=$(sha1sum "$file" | cut -d' ' -f1 | tr a-f A-F)
    else
        expected=$(md5sum "$file" | cut -d' ' -f1 | tr a-f A-F)
    fi
    xdotool key alt+c
    check "$algorithm: Copy Result copies once the digest is there" wait_until 120 copy_shown
    pasted=$(clipboard)
    echo "$algorithm: pasted '$pasted', expected '$expected'"
    check "$algorithm: the pasted text is the file's digest" [ "$pasted" = "$expected" ]
    focus "$(titled 'Copy to clipboard')"
    xdotool key Return
    check "$algorithm: Return closes the message" wait_until 30 gone 'Copy to clipboard'
done
korvelin_stop
finish
