#!/bin/sh
# The installer, run silently under Wine as an administrator would run it, puts korvelin.exe
# under Program Files with a Start-menu shortcut, an uninstaller and the Add/Remove Programs
# entry; the uninstaller, run silently, takes all of it away again. It runs in a Wine prefix of
# its own, so that nothing else was installed there before.
set -u
. "$(dirname "$0")/window.sh"
installer="$1"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvelin'
program="$WINEPREFIX/drive_c/Program Files/Korvelin"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvelin.lnk"

check "the installer exists" [ -s "$installer" ]
wine "$installer" /S
wineserver -w
check "korvelin.exe under Program Files" [ -s "$program/korvelin.exe" ]
check "the uninstaller beside it" [ -s "$program/uninstall.exe" ]
check "the licence beside it" grep -q '^MIT License' "$program/LICENSE.txt"
check "the third-party notices beside it" grep -q 'wxWindows Library Licence' "$program/THIRD-PARTY-NOTICES.txt"
check "the Start-menu shortcut for all users" [ -s "$shortcut" ]
entry=$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r')
echo "$entry"
check "the Add/Remove Programs entry names Korvelin" text_has "$entry" 'DisplayName.*Korvelin'
check "the entry gives the version" text_has "$entry" "DisplayVersion.*[0-9]"
check "the entry has a quiet uninstall" text_has "$entry" 'QuietUninstallString.*uninstall.exe" /S'
# The size that Add/Remove Programs shows, in KiB: at least that of korvelin.exe.
size=$(printf '%s\n' "$entry" | sed -n 's/.*EstimatedSize *REG_DWORD *//p')
exe_kib=$(( $(stat -c %s "$program/korvelin.exe") / 1024 ))
echo "EstimatedSize: $size; korvelin.exe: $exe_kib KiB"
check "the entry gives the installed size" [ "$((${size:-0} + 0))" -ge "$exe_kib" -a "$exe_kib" -gt 0 ]

# The uninstaller copies itself elsewhere and returns at once: wait for the Wine server.
wine "C:\\Program Files\\Korvelin\\uninstall.exe" /S
wineserver -w
check "korvelin.exe is gone" [ ! -e "$program/korvelin.exe" ]
check "the licence and notices are gone" [ ! -e "$program/LICENSE.txt" -a ! -e "$program/THIRD-PARTY-NOTICES.txt" ]
check "the folder is gone" [ ! -e "$program" ]
check "the shortcut is gone" [ ! -e "$shortcut" ]
check "the entry is gone" [ -z "$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r' | grep DisplayName)" ]
wineserver -k 2>/dev/null
finish
