#!/bin/sh
# Builds Korvelin's benchmark in release mode and runs it on a virtual display. It writes a
# 1 GiB file and a 4 GiB sparse file into the folder given (default /tmp) and removes them.
#   scripts/bench.sh [--dir FOLDER] [--repetitions N]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps test

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=ON >/dev/null
cmake --build "$build" --target korvelin_bench -j "$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/bench/korvelin_bench" "$@"
fi
exec "$build/bench/korvelin_bench" "$@"
