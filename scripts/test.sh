#!/bin/sh
# Builds Korvelin and runs its whole test suite. Installs whatever is missing first (Debian
# packages) and brings up virtual displays (Xvfb) when there is none.
#   scripts/test.sh             the suite, warnings as errors (CMake preset "linux")
#   scripts/test.sh --sanitize  the same in an AddressSanitizer + UBSan build (preset "sanitize")
#   scripts/test.sh --arm64     the same cross-built for arm64 (preset "linux-arm64"), its programs
#                               run under qemu-user: in test-arm64.sh's build system, which has
#                               the arm64 libraries and registers the emulator
# What follows goes to ctest (-R NAMES runs only those tests).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
architecture=""
[ "${1:-}" = --arm64 ] && architecture=arm64
korvelin_install_deps test $architecture
korvelin_generate_locales

preset=linux
build="$root/build/test"
if [ "${1:-}" = --arm64 ]; then
    shift
    preset=linux-arm64
    build="$root/build/test-arm64"
elif [ "${1:-}" = --sanitize ]; then
    shift
    preset=sanitize
    build="$root/build/sanitize"
    # The whole stack of every allocation, also through libraries built without frame pointers:
    # a leak's suppression names the library it is in, which a stack cut short at g_malloc hides.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"

cd "$build"
. "$root/scripts/cleanup.sh"
# With no display, each test that shows windows has a virtual display of its own, and the tests
# run side by side: most of them spend their time waiting for another program. On a display
# that the caller gives, they run one after another on it.
if [ -z "${DISPLAY:-}" ]; then
    export KORVELIN_OWN_DISPLAYS=1
    korvelin_wait ctest --output-on-failure --timeout 1200 -j "${KORVELIN_TEST_JOBS:-$(($(nproc) + 2))}" "$@"
else
    korvelin_wait ctest --output-on-failure --timeout 1200 "$@"
fi
