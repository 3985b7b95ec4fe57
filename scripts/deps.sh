#!/bin/sh
# Installs the Debian packages that are missing for a task: "run" (build and start), "display"
# (a virtual display), "test" (build, run the test suite under a virtual display, check the
# packaging), "windows" (cross-build korvelin.exe, and Wine to run it) or "release" (make and
# check what a release publishes). Sourced by the other scripts; safe to run again: it installs only what is not
# there yet.
set -eu

korvelin_packages() {
    if [ "$1" = display ]; then
        echo xvfb xauth
        return
    fi
    if [ "$1" = windows ]; then
        echo build-essential cmake make dpkg-dev xz-utils file g++-mingw-w64-x86-64-posix \
            binutils-mingw-w64-x86-64 wine wine64 nsis xvfb xauth x11-utils xclip xdotool python3-gi gir1.2-gtk-3.0
        return
    fi
    echo build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libcrypto++-dev
    if [ "$1" = release ]; then
        echo git dpkg-dev file zip unzip lintian diffoscope-minimal appstream desktop-file-utils
    fi
    if [ "$1" = test ]; then
        echo libgtest-dev xvfb xauth x11-utils xclip \
            binutils-mingw-w64-x86-64 libxml2-utils desktop-file-utils appstream dpkg-dev file \
            libx11-dev python3-gi gir1.2-gtk-3.0 lintian
    fi
}

korvelin_install_deps() {
    missing=""
    for package in $(korvelin_packages "$1"); do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        case "$status" in
            *"install ok installed"*) ;;
            *) missing="$missing $package" ;;
        esac
    done
    [ -z "$missing" ] && return 0

    echo "Installing:$missing"
    as_root=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install:$missing" >&2; exit 1; }
        as_root=sudo
    fi
    $as_root apt-get update -q
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends $missing
}
