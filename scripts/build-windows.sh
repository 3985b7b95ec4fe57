#!/bin/sh
# Cross-builds korvelin.exe for 64-bit Windows on Debian 12: builds the Windows libraries once
# (scripts/windows-deps.sh, about 12 to 20 minutes the first time, seconds after that), then
# the program and its installer with the CMake preset "windows-release" (no test hooks). Writes
# build/windows-release/app/korvelin.exe, a single program that needs only the DLLs that come
# with Windows, and build/windows-release/korvelin-<version>-setup.exe.
#   scripts/build-windows.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
KORVELIN_WINDOWS_PREFIX=$("$root/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
cd "$root"
cmake --preset windows-release
cmake --build --preset windows-release --target korvelin installer -j "$(nproc)"
echo "wrote $root/build/windows-release/app/korvelin.exe and the installer beside it in build/windows-release/"
