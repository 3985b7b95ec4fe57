#!/bin/sh
# cpack makes korvelin_<version>_amd64.deb with computed dependencies and every installed
# file, and the packaged program starts and shows its window.
set -u
. "$(dirname "$0")/window.sh"
build="$1"
version="$2"
app_id="$3"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$out/korvelin_${version}_amd64.deb"
check "the package korvelin_${version}_amd64.deb" [ -f "$deb" ]

info=$(dpkg-deb -f "$deb")
check "version" text_has "$info" -x "Version: $version"
check "section utils" text_has "$info" -x 'Section: utils'
check "maintainer" text_has "$info" '^Maintainer: .'
check "description" text_has "$info" '^Description: .'
depends=$(printf '%s\n' "$info" | grep '^Depends:')
check "the toolkit among the dependencies from the binary" text_has "$depends" 'libwxgtk3'
check "Crypto++ among the dependencies from the binary" text_has "$depends" 'libcrypto++'

files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/korvelin "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" ./usr/share/man/man1/korvelin.1 \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "./usr/share/icons/hicolor/16x16/apps/$app_id.png" "./usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
    check "$path in the package" text_has "$files" " $path\$"
done

dpkg-deb -x "$deb" "$out/root"
"$out/root/usr/bin/korvelin" >/dev/null 2>&1 &
pid=$!
id=$(korvelin_window $pid)
kill $pid 2>/dev/null
wait $pid 2>/dev/null
check "the packaged program shows the window titled Korvelin" expr "$id" : '0x' >/dev/null
finish
