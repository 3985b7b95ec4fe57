#!/bin/sh
# Builds Korvelin and starts it. Installs whatever is missing first (Debian packages).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps run

build="$root/build/run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=OFF
cmake --build "$build" --target korvelin -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting Korvelin on a virtual screen (Xvfb). Close it with Ctrl+C." >&2
    korvelin_install_deps display
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/app/korvelin"
fi
exec "$build/app/korvelin"
