#!/bin/sh
# Builds Korvelin's benchmark for Windows (release, against the same static Crypto++ as the
# program) and runs it under Wine on a virtual display: the window's time from Calculate to the
# digest of a cached file beside the same hash over the bytes in memory, in the same run.
# Compare these figures with each other, never with native Linux ones: each read costs more
# under Wine.
#   scripts/bench-windows.sh [--runs N] [--size MIB]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
KORVELIN_WINDOWS_PREFIX=$("$root/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
cd "$root"
cmake --preset windows -DKORVELIN_BENCH=ON >/dev/null
cmake --build --preset windows --target korvelin_bench -j "$(nproc)"

build="$root/build/windows"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The files go into the Linux /tmp, which Wine shows as Z:/tmp.
run='wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null &&
     wine "$0/bench/korvelin_bench.exe" --dir Z:/tmp "$@"'
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c "$run" "$build" "$@"
fi
exec sh -c "$run" "$build" "$@"
