#!/bin/sh
# Takes the README's screenshot (docs/screenshot.png): the window under a virtual display,
# after calculating a digest. Needs ImageMagick's import, which it installs when missing.
#   scripts/screenshot.sh                docs/screenshot.png, in English
#   scripts/screenshot.sh de_DE.UTF-8    docs/screenshot-de.png, in that locale's language
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps test
command -v import >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q imagemagick

locale=${1:-C.UTF-8}
output="$root/docs/screenshot.png"
[ -n "${1:-}" ] && output="$root/docs/screenshot-$(echo "$1" | cut -d_ -f1).png"
korvelin_generate_locales
build="$root/build/test"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target korvelin_tests -j "$(nproc)"
LANG=$locale LANGUAGE= LC_ALL= KORVELIN_SCREENSHOT="$output" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/tests/korvelin_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='Screenshot.*'
echo "wrote $output"
