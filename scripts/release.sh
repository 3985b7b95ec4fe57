#!/bin/sh
# Makes everything that a release of Korvelin publishes, into dist/, from the committed sources:
#   korvelin_<version>_amd64.deb                  the Debian package (CMake preset "release")
#   korvelin-<version>-setup.exe                  the Windows installer (preset "windows-release")
#   korvelin-<version>-windows-x86_64.zip         korvelin.exe with the licence and the notices
#   korvelin-<version>.tar.gz                     the sources, which build on their own
#   SHA256SUMS                                    the SHA-256 sums of the four
# The same commit gives the same bytes from any clone, folder and time: every time stamp is the
# last commit's (SOURCE_DATE_EPOCH), no path of the build machine is written into a program,
# and archives list their files in one order. Refuses to run on a work tree with changes.
#   scripts/release.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
korvelin_install_deps release
cd "$root"
if [ -n "$(git status --porcelain)" ]; then
    echo "release.sh: the work tree has changes that are not committed; a release is made of a commit." >&2
    git status --short >&2
    exit 1
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC
version=$(korvelin_version "$root")
dist="$root/dist"
rm -rf "$dist" build/release build/windows-release
mkdir -p "$dist"
jobs=$(nproc)

# Linux: the Debian package.
cmake --preset release
cmake --build --preset release -j "$jobs"
(cd build/release && cpack -G DEB -B "$root/build/release/package")
cp "build/release/package/korvelin_${version}_amd64.deb" "$dist/"

# Windows: the installer and the portable program.
KORVELIN_WINDOWS_PREFIX=$("$root/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
cmake --preset windows-release
cmake --build --preset windows-release -j "$jobs"
cp "build/windows-release/korvelin-${version}-setup.exe" "$dist/"

portable="korvelin-${version}-windows-x86_64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$portable"
cp build/windows-release/app/korvelin.exe build/windows-release/windows/LICENSE.txt \
    build/windows-release/windows/THIRD-PARTY-NOTICES.txt "$stage/$portable/"
find "$stage/$portable" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# -X: no owners or extra time fields; -D: no folder entries; the names in sorted order.
(cd "$stage" && find "$portable" -type f | LC_ALL=C sort | zip -q -X -D -9 "$dist/$portable.zip" -@)

# The sources as committed, with the commit's time on every file.
git archive --format=tar --prefix="korvelin-${version}/" HEAD | gzip -9n >"$dist/korvelin-${version}.tar.gz"

(cd "$dist" && sha256sum "korvelin_${version}_amd64.deb" "korvelin-${version}-setup.exe" "$portable.zip" \
    "korvelin-${version}.tar.gz" >SHA256SUMS)
echo "dist/ holds:"
cat "$dist/SHA256SUMS"
