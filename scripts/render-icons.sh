#!/bin/sh
# Renders resources/korvelin.svg into the six PNG sizes of the application icon and packs them
# into the Windows icon. Needs librsvg2-bin (rsvg-convert) and icoutils (icotool).
set -eu
cd "$(dirname "$0")/../resources"
for size in 256 128 64 48 32 16; do
    rsvg-convert -w "$size" -h "$size" -f png -o "icons/korvelin-$size.png" korvelin.svg
done
# The 256-pixel image is stored as PNG inside the .ico (-r), the others as 32-bit bitmaps.
icotool -c -o korvelin.ico -r icons/korvelin-256.png \
    icons/korvelin-128.png icons/korvelin-64.png icons/korvelin-48.png \
    icons/korvelin-32.png icons/korvelin-16.png
