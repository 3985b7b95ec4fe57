#!/bin/sh
# An installed Korvelin (a staged install, or the package installed into a system) has every
# file in its place, the desktop file and the metainfo pass their validators, and the installed
# program's window is matched to its desktop file.
#   installed_check.sh PREFIX APP_ID      (PREFIX: /usr for the package)
set -u
. "$(dirname "$0")/window.sh"
root="$1"
app_id="$2"
desktop="$root/share/applications/$app_id.desktop"
metainfo="$root/share/metainfo/$app_id.metainfo.xml"

check "the program" [ -x "$root/bin/korvelin" ]
check "the manual page" text_has "$(gzip -dc "$root/share/man/man1/korvelin.1.gz")" '^\.TH KORVELIN 1'
check "the scalable icon" [ -s "$root/share/icons/hicolor/scalable/apps/$app_id.svg" ]
for size in 16 32 48 64 128 256; do
    check "the ${size}px icon" text_has "$(file "$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png")" \
        "PNG image data, $size x $size"
done

for language in $(cat "$(dirname "$0")/../po/LINGUAS"); do
    check "the $language catalog" [ -s "$root/share/locale/$language/LC_MESSAGES/korvelin.mo" ]
done
check "the desktop file is translated" grep -q '^Comment\[de\]=MD5- oder SHA-1-Prüfsumme einer Datei berechnen' "$desktop"
check "the metainfo is translated" grep -q '<summary xml:lang="de">' "$metainfo"
check "desktop-file-validate says nothing" [ -z "$(desktop-file-validate "$desktop" 2>&1)" ]
check "the desktop file's icon is installed" grep -qx "Icon=$app_id" "$desktop"
check "appstreamcli validate --pedantic succeeds" appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null
# It still notes (I:) that the id's top-level domain, "example", is no common one: that is the
# maker's domain, whose reverse the id is.
appstream=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
echo "appstreamcli: $appstream"
check "appstreamcli --pedantic finds no error, warning or pedantic issue" \
    [ -z "$(printf '%s\n' "$appstream" | grep '^[WEP]:')" ]
check "the metainfo names the licence" grep -q '<project_license>MIT</project_license>' "$metainfo"
check "the metainfo names the desktop file" grep -q "<launchable type=\"desktop-id\">$app_id.desktop<" "$metainfo"

log=$(mktemp)
korvelin_start "$log" "$root/bin/korvelin"
korvelin_window
echo "the installed program's window: $window"
wm_class=$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/.*, "\(.*\)"$/\1/p')
korvelin_stop
rm -f "$log"
expected=$(sed -n 's/^StartupWMClass=//p' "$desktop")
echo "window class: '$wm_class'; StartupWMClass: '$expected'"
check "the window has a WM_CLASS" [ -n "$wm_class" ]
check "the window's WM_CLASS matches StartupWMClass" [ "$wm_class" = "$expected" ]
finish
