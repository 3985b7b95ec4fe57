#!/bin/sh
# The installer, run silently under Wine as an administrator would run it, puts korvelin.exe
# under Program Files with a Start-menu shortcut, an uninstaller and the Add/Remove Programs
# entry; the uninstaller, run silently, takes all of it away again. Installed into a folder that
# holds another program's files, it makes a folder of its own there and leaves theirs alone,
# and an update goes where the installation is; it speaks the language of the user's Windows.
# It runs in a Wine prefix of its own, so that nothing else was installed there before.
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

# Another program's folder, C:\Tools, with a licence and an uninstaller of its own.
tools="$WINEPREFIX/drive_c/Tools"
mkdir -p "$tools"
echo "Another program's licence" >"$tools/LICENSE.txt"
echo "Another program's uninstaller" >"$tools/uninstall.exe"
theirs=$(cat "$tools/LICENSE.txt" "$tools/uninstall.exe" | sha256sum)
wine "$installer" /S '/D=C:\Tools'
wineserver -w
check "installed into a folder of its own inside the chosen one" [ -s "$tools/Korvelin/korvelin.exe" ]
check "the other program's licence and uninstaller are untouched" \
    [ "$(cat "$tools/LICENSE.txt" "$tools/uninstall.exe" | sha256sum)" = "$theirs" ]
entry=$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r')
check "the entry names where it is" text_has "$entry" 'InstallLocation.*C:\\Tools\\Korvelin$'
size=$(printf '%s\n' "$entry" | sed -n 's/.*EstimatedSize *REG_DWORD *//p')
own=0
for file in korvelin.exe LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
    own=$((own + $(stat -c %s "$tools/Korvelin/$file")))
done
echo "EstimatedSize: $size; Korvelin's own files: $own bytes"
check "the size is that of Korvelin's own files" [ "$((${size:-0}))" -eq $(((own + 1023) / 1024)) ]

# An update, as a new version's installer would run: into the same place, one entry.
wine "$installer" /S
wineserver -w
check "the update went where the installation is" [ -s "$tools/Korvelin/korvelin.exe" -a ! -e "$program" ]
entries=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 2>/dev/null |
    tr -d '\r' | grep -c 'DisplayName.*Korvelin')
check "one Add/Remove Programs entry after the update" [ "$entries" -eq 1 ]

wine 'C:\Tools\Korvelin\uninstall.exe' /S
wineserver -w
check "the uninstaller took Korvelin's folder away" [ ! -e "$tools/Korvelin" ]
check "and left the other program's files" \
    [ "$(cat "$tools/LICENSE.txt" "$tools/uninstall.exe" 2>/dev/null | sha256sum)" = "$theirs" ]
check "the entry is gone again" [ -z "$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r' | grep DisplayName)" ]

# The installer speaks the language of the user's Windows, chosen as korvelin.exe chooses it:
# the caption of its window, read from the X server, is the one of Debian's NSIS language file
# for that language. A region takes its language's translation, but no other region's.
version=$(basename "$installer" | sed -n 's/^korvelin-\(.*\)-setup\.exe$/\1/p')
nlf="/usr/share/nsis/Contrib/Language files"
for case in en_US.UTF-8:English de_DE.UTF-8:German de_AT.UTF-8:German ar_EG.UTF-8:Arabic zh_TW.UTF-8:TradChinese \
    zh_HK.UTF-8:English zh_CN.UTF-8:SimpChinese pt_BR.UTF-8:PortugueseBR pt_PT.UTF-8:Portuguese nb_NO.UTF-8:Norwegian \
    sr_RS.UTF-8@latin:SerbianLatin ka_GE.UTF-8:Georgian bn_BD.UTF-8:English is_IS.UTF-8:English; do
    locale=${case%%:*}
    language=${case#*:}
    caption=$(sed -n '/^# \^SetupCaption/{n;p;q}' "$nlf/$language.nlf" | tr -d '\r' | sed "s/\$(^Name)/Korvelin $version/")
    LANG=$locale LC_ALL= LC_MESSAGES= LANGUAGE= wine "$installer" &
    shown=""
    # On a busy machine with two cores Wine once took over 30 s to show it.
    until_ns=$(($(date +%s%N) + 120000000000))
    while [ "$(date +%s%N)" -lt $until_ns ]; do
        # The installer puts a space after its caption.
        shown=$(xdotool search --name Korvelin getwindowname %@ 2>/dev/null | head -n 1 | sed "s/ *$//")
        [ -n "$shown" ] && break
        sleep 0.1
    done
    echo "$locale: \"$shown\""
    check "$locale: the installer in $language (\"$caption\")" [ "$shown" = "$caption" ]
    wineserver -k 2>/dev/null
    wait
done

wineserver -k 2>/dev/null
finish
