#!/bin/sh
# cpack makes korvelin_<version>_<architecture>.deb with computed dependencies and every
# installed file, and the packaged program starts and shows its window.
#   deb_check.sh BUILD VERSION APP_ID ARCHITECTURE      (ARCHITECTURE: Debian's name, amd64 or arm64)
set -u
. "$(dirname "$0")/window.sh"
build="$1"
version="$2"
app_id="$3"
architecture="$4"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$out/korvelin_${version}_${architecture}.deb"
check "the package korvelin_${version}_${architecture}.deb" [ -f "$deb" ]

info=$(dpkg-deb -f "$deb")
check "version" text_has "$info" -x "Version: $version"
check "architecture" text_has "$info" -x "Architecture: $architecture"
check "the program is built for it" text_has "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/korvelin | file -)" \
    "$(if [ "$architecture" = arm64 ]; then echo 'ARM aarch64'; else echo 'x86-64'; fi)"
check "section utils" text_has "$info" -x 'Section: utils'
check "maintainer" text_has "$info" '^Maintainer: .'
check "description" text_has "$info" '^Description: .'
depends=$(printf '%s\n' "$info" | grep '^Depends:')
check "the toolkit among the dependencies from the binary" text_has "$depends" 'libwxgtk3'
check "Crypto++ among the dependencies from the binary" text_has "$depends" 'libcrypto++'
check "the toolkit's translations among the dependencies" text_has "$depends" 'wx3.2-i18n'
check "a font for the Chinese, Japanese and Korean windows suggested" text_has "$info" -x 'Suggests: fonts-noto-cjk'

files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/korvelin "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" ./usr/share/man/man1/korvelin.1.gz \
    ./usr/share/doc/korvelin/copyright ./usr/share/doc/korvelin/changelog.gz \
    ./usr/share/doc/korvelin/THIRD-PARTY-NOTICES.txt ./usr/share/locale/de/LC_MESSAGES/korvelin.mo \
    ./usr/share/locale/ar/LC_MESSAGES/korvelin.mo ./usr/share/locale/zh_CN/LC_MESSAGES/korvelin.mo \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "./usr/share/icons/hicolor/16x16/apps/$app_id.png" "./usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
    check "$path in the package" text_has "$files" " $path\$"
done

# Debian's own check of the package: not an error, not a warning.
lintian_output=$(lintian --allow-root "$deb" 2>&1)
echo "lintian: ${lintian_output:-nothing to say}"
check "lintian has nothing to say" [ -z "$lintian_output" ]

dpkg-deb -x "$deb" "$out/root"
doc="$out/root/usr/share/doc/korvelin"
check "the copyright file is machine-readable and names the MIT (Expat) licence" \
    text_has "$(head -n 1 "$doc/copyright"; grep '^License:' "$doc/copyright")" 'License: Expat'
gzip -dc "$doc/changelog.gz" >"$out/changelog"
check "the changelog, the metainfo and CHANGELOG.md say the same" python3 "$(dirname "$0")/changelog_check.py" \
    "$(dirname "$0")/../CHANGELOG.md" "$out/changelog" "$out/root/usr/share/metainfo/$app_id.metainfo.xml" "$version"
check "the manual page is compressed and reads" text_has "$(gzip -dc "$out/root/usr/share/man/man1/korvelin.1.gz")" '^\.TH KORVELIN 1'

korvelin_start "$out/program.log" "$out/root/usr/bin/korvelin"
korvelin_window
korvelin_stop
echo "the packaged program's window: $window"
check "the packaged program shows the window titled Korvelin" expr "$window" : '0x' >/dev/null
finish
