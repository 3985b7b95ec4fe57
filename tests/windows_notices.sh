#!/bin/sh
# The third-party notices cover everything that the linker took into korvelin.exe
# (notices_check.py), judged by the Debian sources of what was linked: those of the Windows
# libraries and of MinGW-w64's runtime, unpacked once into a cache beside the Windows libraries.
#   windows_notices.sh KORVELIN_MAP NOTICES WINDOWS_PREFIX
set -eu
map="$1"
notices="$2"
prefix="$3"
cache="$(dirname "$prefix")/sources"
# The same versions as were built or installed: the prefix's sources and the installed runtime.
mingw=$(dpkg-query -W -f='${source:Package}=${source:Version}' mingw-w64-x86-64-dev)
key=$( { apt-get source --print-uris wxwidgets3.2 libcrypto++ 2>/dev/null | grep -o "[^/']*\.dsc"; echo "$mingw"; } |
    sha256sum | cut -c1-16)
sources="$cache/$key"
if [ ! -f "$sources/.complete" ]; then
    rm -rf "$sources"
    mkdir -p "$sources"
    (cd "$sources" && apt-get source -q wxwidgets3.2 libcrypto++ "$mingw" >/dev/null)
    rm -f "$sources"/*.tar.* "$sources"/*.dsc
    touch "$sources/.complete"
fi
exec python3 "$(dirname "$0")/notices_check.py" "$map" "$notices" "$sources" "$prefix"
