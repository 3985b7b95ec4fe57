#!/bin/sh
# korvelin.exe is one self-contained GUI program: it imports only DLLs that come with Windows,
# and carries the icon group IDI_ICON1, the manifest (common controls 6, asInvoker) and the
# version resource of the project's version.
set -u
. "$(dirname "$0")/window.sh"
exe="$1"
version="$2"

check "a 64-bit GUI program" text_has "$(file "$exe")" 'PE32+ executable (GUI) x86-64'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $imports
system="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleacc.dll
oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll"
for dll in $imports; do
    check "$dll is a system DLL" text_has "$system" -w "$dll"
done
check "no C++ runtime, libgcc or winpthread DLL" [ -z "$(printf '%s\n' "$imports" | grep -E 'libstdc|libgcc|pthread')" ]
listing=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | grep -E 'Type:|Name:' | tr -d '\n')
check "the icon group IDI_ICON1" text_has "$listing" 'Type: group icon *Name: "IDI_ICON1"'
manifest=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | sed -n '/Type: 24/,/^$/p')
check "one manifest resource" [ "$(printf '%s\n' "$listing" | grep -o 'Type: 24' | wc -l)" -eq 1 ]
strings "$exe" | grep -q 'Microsoft.Windows.Common-Controls' && ok=1 || ok=0
check "the manifest asks for the common controls" [ $ok -eq 1 ]
strings "$exe" | grep -q 'level="asInvoker"' && ok=1 || ok=0
check "the manifest asks for asInvoker" [ $ok -eq 1 ]
version_info=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | sed -n '/VERSIONINFO/,/^END/p')
check "the version resource gives the project's version" text_has "$version_info" "VALUE \"ProductVersion\", \"$version\""
check "the version resource's numbers are the same" text_has "$version_info" "FILEVERSION $(echo "$version" | sed 's/\./, /g'), 0"
check "the version resource names the licence" text_has "$version_info" 'MIT License'
finish
