#!/bin/sh
# The window tests on a screen at 200 %: a Wine prefix of its own whose system DPI is 192, where
# the window must open at 550 device-independent pixels, that is 1100 of the screen's.
#   windows_high_dpi.sh KORVELIN_TESTS_EXE WINEPREFIX
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export KORVELIN_EXPECT_DPI=192
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KORVELIN_EXPECT_DPI" /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wineserver -w
exec wine "$1" --gtest_filter='WindowTest.Opens*:WindowTest.Refuses*'
