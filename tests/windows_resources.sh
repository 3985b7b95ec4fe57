#!/bin/sh
# The Windows resource script compiles with the MinGW resource compiler: one icon group named
# IDI_ICON1 with six images, and the application manifest, which is well-formed XML asking
# for the common controls version 6, asInvoker and per-monitor DPI awareness.
set -u
. "$(dirname "$0")/window.sh"
resources="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cd "$resources"
check "windres compiles korvelin.rc" \
    x86_64-w64-mingw32-windres --preprocessor=cpp -i korvelin.rc -O coff -o "$out/korvelin.o"
x86_64-w64-mingw32-windres --preprocessor=cpp -i korvelin.rc -O res -o "$out/korvelin.res"
listing=$(x86_64-w64-mingw32-windres -i "$out/korvelin.res" -O rc | grep -E 'Type:|Name:' | tr -d '\n')
# Numbered resources: the six icon images and the manifest.
check "six icon images and the manifest: seven numbered resources" [ "$(echo "$listing" | grep -o 'Name: [0-9]\.' | wc -l)" -eq 7 ]
check "the icon group IDI_ICON1" text_has "$listing" 'Type: group icon *Name: "IDI_ICON1"'
check "the manifest resource (type 24, id 1)" text_has "$listing" 'Type: 24 *Name: 1\.'
check "the manifest is well-formed" xmllint --noout korvelin.manifest
check "common controls 6" grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' korvelin.manifest
check "asInvoker" grep -q 'level="asInvoker"' korvelin.manifest
check "per-monitor DPI awareness" grep -q '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor<' korvelin.manifest
finish
