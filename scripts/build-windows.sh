#!/bin/sh
# Cross-builds korvelin.exe for 64-bit Windows on Debian 12: builds the Windows libraries once
# (scripts/windows-deps.sh, about 20 minutes the first time, seconds after that), then the
# program with the CMake preset "windows". Writes build/windows/app/korvelin.exe, a single
# program that needs only the DLLs that come with Windows.
#   scripts/build-windows.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
KORVELIN_WINDOWS_PREFIX=$("$root/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
cd "$root"
# The test suite does not build for Windows yet: it relies on GTK and on POSIX calls.
cmake --preset windows -DKORVELIN_TESTS=OFF
cmake --build --preset windows --target korvelin -j "$(nproc)"
echo "wrote $root/build/windows/app/korvelin.exe"
