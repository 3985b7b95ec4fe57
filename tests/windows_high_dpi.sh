#!/bin/sh
# The window tests on a screen of more than 96 DPI: a Wine prefix of its own whose system DPI is
# DPI, where the window must open at 550 device-independent pixels (1100 of the screen's at 192)
# and its gaps and borders scale with the controls.
#   windows_high_dpi.sh DPI KORVELIN_TESTS_EXE WINEPREFIX
set -eu
export WINEPREFIX="$3" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export KORVELIN_EXPECT_DPI="$1"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KORVELIN_EXPECT_DPI" /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wineserver -w
exec wine "$2" --gtest_filter='WindowTest.Opens*:WindowTest.Refuses*:WindowTest.TheGaps*:WindowTest.OnWindowsTheTypeList*:Keyboard*'
