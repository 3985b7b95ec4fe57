#!/bin/sh
# Checks what a release of the committed HEAD publishes, as a distributor would:
# - scripts/release.sh, run in two clones in different folders one after the other, makes
#   byte-identical artefacts (the same SHA256SUMS); where a file differs, diffoscope says how.
#   The second clone is made and released under umask 077, a git configuration that converts
#   line ends and takes the user's umask for archives, variables that change what gzip, zip,
#   the compiler, the linker and a configure script make, a home whose dpkg-buildflags
#   configuration adds flags, another time zone and another locale, as someone's machine may be
#   set;
# - a file in the work tree that is not committed reaches no artefact, whatever git is told to
#   ignore;
# - SHA256SUMS holds the sums of the five artefacts, and sha256sum -c agrees;
# - lintian has nothing to say about either .deb, each holds a program of its architecture, and
#   the packaged desktop file and metainfo pass their validators;
# - the arm64 package installs in Debian 13 for arm64, under emulation, where its window opens
#   and gives a digest and a copy (scripts/test-arm64.sh --install);
# - the shipped programs carry no test hooks (a test build does: the check can see them);
# - the portable zip holds korvelin.exe, the licence and the notices;
# - the source tarball builds on its own with the plain `cmake -S . -B build && cmake --build build`.
# Leaves the first clone's artefacts in build/release-check/. Run as root (the arm64 systems).
#   scripts/check-release.sh
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps release
# deps.sh stops at the first failing command; a check here reports every failure and goes on.
set +e
. "$root/tests/window.sh"
. "$root/scripts/cleanup.sh"
work=$(mktemp -d)
korvelin_on_exit 'korvelin_stop_marked; rm -rf "$work"'
hooks=KORVELIN-TEST-HOOKS-PRESENT

first="$work/one/korvelin"
second="$work/two/somewhere/else"
# The second machine's settings: applied to every git command there, the clone included.
# Its home has a dpkg-buildflags configuration, and the variables that the Windows libraries'
# configure reads are set (only a cache filled anew would show them).
elsewhere_home="$work/home"
mkdir -p "$elsewhere_home/.config/dpkg"
printf 'APPEND CXXFLAGS -fno-inline -DFROM_THE_CALLERS_HOME\nAPPEND LDFLAGS -Wl,--build-id=none\n' \
    >"$elsewhere_home/.config/dpkg/buildflags.conf"
echo 'CPPFLAGS=-DFROM_THE_CALLERS_CONFIG_SITE' >"$work/config.site"
elsewhere_environment="GZIP=--rsyncable ZIPOPT=-0 CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--build-id=none
DEB_CXXFLAGS_APPEND=-fno-inline TZ=Pacific/Kiritimati LC_ALL=de_DE.UTF-8 HOME=$elsewhere_home
CPPFLAGS=-DFROM_THE_CALLERS_ENVIRONMENT CONFIG_SITE=$work/config.site"
elsewhere() {
    umask 077
    # shellcheck disable=SC2086
    env $elsewhere_environment GIT_CONFIG_COUNT=3 GIT_CONFIG_KEY_0=core.autocrlf GIT_CONFIG_VALUE_0=true \
        GIT_CONFIG_KEY_1=core.eol GIT_CONFIG_VALUE_1=crlf GIT_CONFIG_KEY_2=tar.umask GIT_CONFIG_VALUE_2=user "$@"
}
git clone -q "$root" "$first"
(elsewhere git clone -q "$root" "$second")
# In the second clone, files that are not committed and that git is told not to show. CMake
# reads a CMakeUserPresets.json beside the presets by itself: a build of the work tree would
# fail on this one.
git -C "$second" config status.showUntrackedFiles no
echo '/CMakeUserPresets.json' >>"$second/.git/info/exclude"
echo '{"version": 3, "configurePresets": [{"name": "release", "cacheVariables": {"KORVELIN_STRAY": "ON"}}]}' \
    >"$second/CMakeUserPresets.json"
version=$(korvelin_version "$first")
for clone in "$first" "$second"; do
    start=$(date +%s)
    if [ "$clone" = "$first" ]; then
        (cd "$clone" && ./scripts/release.sh) >"$clone.log" 2>&1
    else
        (cd "$clone" && elsewhere ./scripts/release.sh) >"$clone.log" 2>&1
    fi
    status=$?
    check "release.sh in $clone" [ "$status" -eq 0 ]
    [ "$status" -eq 0 ] || tail -n 40 "$clone.log"
    echo "release.sh in $clone: $(( $(date +%s) - start )) s"
    sleep 2 # a later time for the second run
done
echo "SHA256SUMS of the second clone (umask 077, core.autocrlf=true, core.eol=crlf, tar.umask=user," $elsewhere_environment "):"
cat "$second/dist/SHA256SUMS"
cr=$(printf '\r')
check "the second clone's checkout has LF line ends" [ -z "$(grep -rl "$cr" "$second/scripts")" ]

# What was made stays for the Debian 13 check, which installs the package (test-debian13.sh).
rm -rf "$root/build/release-check"
mkdir -p "$root/build/release-check"
cp "$first/dist/"* "$root/build/release-check/" 2>/dev/null || true

echo "SHA256SUMS of the first clone:"
cat "$first/dist/SHA256SUMS"
check "both clones made the same artefacts" cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"
for file in $(cd "$first/dist" && ls); do
    if ! cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "$file differs:"
        timeout 600 diffoscope --text - "$first/dist/$file" "$second/dist/$file" | head -n 200
    fi
done
check "five artefacts in SHA256SUMS, and they check" sh -c \
    "cd '$first/dist' && [ \$(wc -l <SHA256SUMS) -eq 5 ] && sha256sum -c --quiet SHA256SUMS"

dist="$first/dist"
for architecture in amd64 arm64; do
    deb="$dist/korvelin_${version}_${architecture}.deb"
    lintian_output=$(lintian --allow-root "$deb" 2>&1)
    echo "lintian, $architecture: ${lintian_output:-nothing to say}"
    check "lintian has nothing to say about the $architecture .deb" [ -f "$deb" -a -z "$lintian_output" ]
    check "the $architecture .deb says so" [ "$(dpkg-deb -f "$deb" Architecture 2>/dev/null)" = "$architecture" ]
    dpkg-deb -x "$deb" "$work/deb-$architecture"
    check "the $architecture .deb's program has no test hooks" [ "$(grep -c "$hooks" "$work/deb-$architecture/usr/bin/korvelin")" -eq 0 ]
done
check "the amd64 program is an x86-64 one" text_has "$(file "$work/deb-amd64/usr/bin/korvelin")" 'x86-64'
check "the arm64 program is an aarch64 one" text_has "$(file "$work/deb-arm64/usr/bin/korvelin")" 'ARM aarch64'
check "the two packages hold the same files" [ "$(cd "$work/deb-amd64" && find . | LC_ALL=C sort)" = "$(cd "$work/deb-arm64" && find . | LC_ALL=C sort)" ]
check "the arm64 package installs in Debian 13 arm64 and works there" \
    korvelin_wait "$root/scripts/test-arm64.sh" --install "$dist/korvelin_${version}_arm64.deb"
deb="$dist/korvelin_${version}_amd64.deb"
mv "$work/deb-amd64" "$work/deb"
desktop=$(ls "$work/deb/usr/share/applications/"*.desktop)
metainfo=$(ls "$work/deb/usr/share/metainfo/"*.xml)
check "desktop-file-validate says nothing" [ -z "$(desktop-file-validate "$desktop" 2>&1)" ]
appstream=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
echo "appstreamcli: $appstream"
check "appstreamcli --pedantic passes with no error, warning or pedantic issue" \
    sh -c "appstreamcli validate --pedantic --no-net '$metainfo' >/dev/null && ! appstreamcli validate --pedantic --no-net '$metainfo' 2>&1 | grep -q '^[WEP]:'"

mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$dist/korvelin-${version}-windows-x86_64.zip")
portable="$work/zip/korvelin-${version}-windows-x86_64"
check "the zip holds the program, the licence and the notices" \
    [ "$(cd "$portable" && ls | tr '\n' ' ')" = "LICENSE.txt THIRD-PARTY-NOTICES.txt korvelin.exe " ]
check "korvelin.exe has no test hooks" [ "$(grep -c "$hooks" "$portable/korvelin.exe")" -eq 0 ]
if [ -x "$root/build/test/app/korvelin" ]; then
    check "a test build's program does have them, so the check sees them" grep -q "$hooks" "$root/build/test/app/korvelin"
fi

mkdir "$work/source"
tar -xzf "$dist/korvelin-${version}.tar.gz" -C "$work/source"
(cd "$work/source/korvelin-${version}" && cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)" >/dev/null) \
    >"$work/source.log" 2>&1
status=$?
check "the source tarball builds on its own with a plain cmake build" [ "$status" -eq 0 ]
[ "$status" -eq 0 ] || tail -n 40 "$work/source.log"
check "that build has the program" [ -x "$work/source/korvelin-${version}/build/app/korvelin" ]
finish
