#!/bin/sh
# Makes everything that a release of Korvelin publishes, into dist/, from the committed sources:
#   korvelin_<version>_amd64.deb                  the Debian package (CMake preset "release")
#   korvelin_<version>_arm64.deb                  the same for arm64, cross-built in the arm64
#                                                 build system (preset "release-arm64";
#                                                 scripts/test-arm64.sh, which needs root)
#   korvelin-<version>-setup.exe                  the Windows installer (preset "windows-release")
#   korvelin-<version>-windows-x86_64.zip         korvelin.exe with the licence and the notices
#   korvelin-<version>.tar.gz                     the sources, which build on their own
#   SHA256SUMS                                    the SHA-256 sums of the five
# The same commit gives the same bytes from any clone, folder, time, umask, git configuration
# and environment of the caller: everything is built from the commit's own files, taken out of git with a
# pinned configuration into a folder of the script's own; every time stamp is the commit's
# (SOURCE_DATE_EPOCH), every file mode is set here, no path of the build machine is written into
# a program, and archives list their files in one order. Refuses to run on a work tree with
# changes to committed files, which would not be in the release.
#   scripts/release.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
# Nothing of the caller's environment reaches an artefact: not GZIP or ZIPOPT (options that gzip
# and zip read), not CFLAGS, CXXFLAGS or LDFLAGS (which CMake takes for the build's own flags) nor
# DEB_*_APPEND (which dpkg-buildflags adds), not another PATH, time zone or locale, nor what the
# caller's home holds.
korvelin_own_environment KORVELIN_RELEASE_ENVIRONMENT "$0" "$@"
. "$root/scripts/cleanup.sh"
work=$(mktemp -d)
korvelin_on_exit 'korvelin_stop_marked; rm -rf "$work" "$HOME"'
korvelin_install_deps release
cd "$root"
# Modes that do not depend on who runs this: what is staged and packed is rwxr-xr-x/rw-r--r--.
umask 022

# git as it is without anyone's configuration: no line-end conversion, no attributes or
# archive modes of the user's or the system's, whatever the environment adds.
pinned_git() {
    env -u GIT_CONFIG_COUNT -u GIT_CONFIG_PARAMETERS -u GIT_DIR -u GIT_WORK_TREE \
        GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_ATTR_NOSYSTEM=1 \
        git -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null -c tar.umask=0022 "$@"
}

pinned_git update-index -q --refresh >/dev/null 2>&1 || true
if ! pinned_git diff-index --quiet HEAD --; then
    echo "release.sh: committed files have changes that are not committed; a release is made of a commit." >&2
    pinned_git status --short --untracked-files=no >&2
    exit 1
fi
commit=$(pinned_git rev-parse --verify HEAD)
SOURCE_DATE_EPOCH=$(pinned_git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC
version=$(korvelin_version "$root")
dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
jobs=$(nproc)

# The sources as committed: a bare copy of the repository has none of this clone's own
# attributes (info/attributes), and the archive is made from it with the pinned configuration.
pinned_git clone -q --bare --no-local "$root" "$work/repo.git"
pinned_git --git-dir="$work/repo.git" archive --format=tar \
    --prefix="korvelin-${version}/" "$commit" | gzip -9n >"$dist/korvelin-${version}.tar.gz"
# Everything else is built from what that archive holds, so nothing else of this work tree can
# reach an artefact.
tar -xzf "$dist/korvelin-${version}.tar.gz" -C "$work"
src="$work/korvelin-${version}"
cd "$src"

# Linux: the Debian package.
cmake --preset release
cmake --build --preset release -j "$jobs"
(cd build/release && cpack -G DEB -B "$src/build/release/package")
cp "build/release/package/korvelin_${version}_amd64.deb" "$dist/"
# The same sources for arm64, built in a folder of that system's own.
"$src/scripts/test-arm64.sh" --release "$src" "$dist"

# Windows: the installer and the portable program.
KORVELIN_WINDOWS_PREFIX=$("$src/scripts/windows-deps.sh" | tail -n 1)
export KORVELIN_WINDOWS_PREFIX
cmake --preset windows-release
cmake --build --preset windows-release -j "$jobs"
cp "build/windows-release/korvelin-${version}-setup.exe" "$dist/"

portable="korvelin-${version}-windows-x86_64"
stage="$work/stage"
mkdir -p "$stage/$portable"
cp build/windows-release/app/korvelin.exe build/windows-release/windows/LICENSE.txt \
    build/windows-release/windows/THIRD-PARTY-NOTICES.txt "$stage/$portable/"
# The zip keeps Unix modes: the same ones whoever packs it.
chmod 0644 "$stage/$portable/"*
find "$stage/$portable" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# -X: no owners or extra time fields; -D: no folder entries; the names in sorted order.
(cd "$stage" && find "$portable" -type f | LC_ALL=C sort | zip -q -X -D -9 "$dist/$portable.zip" -@)

cd "$dist"
chmod 0644 ./*
sha256sum "korvelin_${version}_amd64.deb" "korvelin_${version}_arm64.deb" "korvelin-${version}-setup.exe" "$portable.zip" \
    "korvelin-${version}.tar.gz" >SHA256SUMS
echo "dist/ holds, made of $commit:"
cat "$dist/SHA256SUMS"
