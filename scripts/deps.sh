#!/bin/sh
# Installs the Debian packages that are missing for a task: "run" (build and start), "display"
# (a virtual display), "test" (build, run the test suite under a virtual display, check the
# packaging), "bench" (the benchmark with its model disks), "windows" (cross-build korvelin.exe, and Wine to run it), "release" (make and
# check what a release publishes), "debian13" (make a Debian 13 system to test in) or "arm64"
# (make the arm64 systems and run their programs under emulation). With "arm64" after the task,
# the libraries that are built against are the arm64 ones (in the system that cross-builds).
# Sourced by the other scripts; safe to run again: it installs only what is not there yet.
set -eu

korvelin_packages() {
    if [ "$1" = display ]; then
        echo xvfb xauth
        return
    fi
    if [ "$1" = bench ]; then
        echo fuse3 libfuse3-dev coreutils e2fsprogs mount util-linux
        return
    fi
    if [ "$1" = debian13 ]; then
        echo debootstrap debian-archive-keyring git
        return
    fi
    if [ "$1" = arm64 ]; then
        echo debootstrap debian-archive-keyring git util-linux xvfb xauth
        return
    fi
    # What the checks of the package installed into a system of its own run there, beside the
    # program's own libraries (Debian 13's names: that is the system they are installed in).
    if [ "$1" = installed ]; then
        echo file gzip desktop-file-utils appstream x11-utils xdotool xclip python3 fonts-dejavu-core \
            libwxgtk3.2-1t64 libcrypto++8t64 wx3.2-i18n
        return
    fi
    if [ "$1" = windows ]; then
        echo build-essential cmake make dpkg-dev xz-utils file gettext locales g++-mingw-w64-x86-64-posix \
            binutils-mingw-w64-x86-64 wine wine64 nsis xvfb xauth x11-utils xclip xdotool python3-gi gir1.2-gtk-3.0 \
            $KORVELIN_FONTS
        return
    fi
    # The libraries that are built against, of this machine's architecture or the one given.
    libraries="libwxgtk3.2-dev libgtk-3-dev libcrypto++-dev"
    # The suite's: GoogleTest, X for its second client, Wayland and xkbcommon for the virtual
    # keyboard it builds for the compositors, and the toolkit's loader of the theme's SVG icons
    # for the program's own architecture.
    [ "$1" = test ] && libraries="$libraries libgtest-dev libx11-dev libwayland-dev libxkbcommon-dev librsvg2-common"
    [ -z "${2:-}" ] || libraries=$(echo $libraries | sed "s/\([^ ]*\)/\1:$2/g")
    echo build-essential cmake pkg-config gettext wx3.2-i18n $libraries
    [ -z "${2:-}" ] || echo "crossbuild-essential-$2"
    if [ "$1" = release ]; then
        echo git dpkg-dev file zip unzip lintian diffoscope-minimal appstream desktop-file-utils
    fi
    if [ "$1" = test ]; then
        echo mount e2fsprogs bindfs strace xvfb xauth x11-utils xclip \
            binutils-mingw-w64-x86-64 libxml2-utils desktop-file-utils appstream dpkg-dev file \
            python3-gi gir1.2-gtk-3.0 lintian locales $KORVELIN_FONTS \
            dbus-daemon at-spi2-core gir1.2-atspi-2.0 $KORVELIN_CLIPBOARD_MANAGERS $KORVELIN_COMPOSITORS
    fi
}

# A font for each script of the catalogs, so that every window is measured with its real text:
# Chinese, Japanese and Korean; Bengali; Devanagari; Thai; and Latin, Greek, Cyrillic, Arabic,
# Hebrew and Georgian.
KORVELIN_FONTS="fonts-noto-cjk fonts-lohit-beng-bengali fonts-lohit-deva fonts-tlwg-loma-ttf fonts-dejavu-core"

# The clipboard managers that the tests copy with, and what they need (Clipman lives in a
# system tray). A Debian release that does not have one (Debian 13 has no parcellite) is
# tested without it.
KORVELIN_CLIPBOARD_MANAGERS="xfce4-settings xfce4-clipman trayer parcellite clipit diodon gpaste-2"
KORVELIN_IF_THE_RELEASE_HAS="parcellite"

# The Wayland compositors that the tests copy on, each run headless, with what they need: the
# programs that copy and paste there and sway's clipboard manager. The keyboard that the tests
# build for weston and GNOME's compositor needs the Wayland libraries among the test's.
KORVELIN_COMPOSITORS="sway weston mutter wl-clipboard clipman xdotool"

korvelin_install_deps() {
    missing=""
    for package in $(korvelin_packages "$@"); do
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
    for package in $KORVELIN_IF_THE_RELEASE_HAS; do
        case " $missing " in
            *" $package "*)
                if ! apt-cache policy "$package" 2>/dev/null | grep -q 'Candidate: [^(]'; then
                    echo "Not in this Debian release: $package"
                    missing=$(echo " $missing " | sed "s/ $package / /")
                fi
                ;;
        esac
    done
    [ -z "$(echo $missing)" ] && return 0
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends $missing
}

# The locales that the tests run the program in: one for each language that Korvelin has a
# catalog for, English, and those of the language tests (another region of a language, a
# language that Korvelin has no catalog for). Generates those that are missing.
KORVELIN_TEST_LOCALES="ar_EG.UTF-8 bg_BG.UTF-8 bn_BD.UTF-8 ca_ES.UTF-8 cs_CZ.UTF-8 da_DK.UTF-8 de_AT.UTF-8 de_DE.UTF-8
el_GR.UTF-8 en_US.UTF-8 eo.UTF-8 es_ES.UTF-8 et_EE.UTF-8 eu_ES.UTF-8 fa_IR.UTF-8 fi_FI.UTF-8 fr_FR.UTF-8 gl_ES.UTF-8
he_IL.UTF-8 hi_IN.UTF-8 hr_HR.UTF-8 hu_HU.UTF-8 id_ID.UTF-8 is_IS.UTF-8 it_IT.UTF-8 ja_JP.UTF-8 ka_GE.UTF-8 ko_KR.UTF-8
lt_LT.UTF-8 lv_LV.UTF-8 nb_NO.UTF-8 nl_NL.UTF-8 pl_PL.UTF-8 pt_BR.UTF-8 pt_PT.UTF-8 ro_RO.UTF-8 ru_RU.UTF-8 sk_SK.UTF-8
sl_SI.UTF-8 sr_RS.UTF-8 sr_RS.UTF-8@latin sv_SE.UTF-8 th_TH.UTF-8 tr_TR.UTF-8 uk_UA.UTF-8 vi_VN.UTF-8 zh_CN.UTF-8
zh_HK.UTF-8 zh_TW.UTF-8"
korvelin_generate_locales() {
    missing=""
    available=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    for name in $KORVELIN_TEST_LOCALES; do
        short=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
        printf '%s\n' "$available" | grep -qx "$short" || missing="$missing $name"
    done
    [ -z "$missing" ] && return 0
    echo "Generating the locales:$missing"
    as_root=""
    [ "$(id -u)" -ne 0 ] && as_root=sudo
    for name in $missing; do
        $as_root sh -c "grep -q '^$name UTF-8' /etc/locale.gen || echo '$name UTF-8' >>/etc/locale.gen"
    done
    $as_root locale-gen >/dev/null
}

# Runs the calling script ("$@": its path and arguments) again in an environment of its own: a
# fixed PATH, locale and time zone, and nothing else of the caller's but the folders of the cached
# Windows libraries and arm64 systems and the callers' mark (scripts/cleanup.sh), which nothing that is built names. Once there, gives it an empty home of its
# own, which the script removes: what a caller's home holds (dpkg-buildflags reads
# ~/.config/dpkg/buildflags.conf) reaches nothing either. MARKER names the variable that tells
# the two runs apart.
#   korvelin_own_environment MARKER "$0" "$@"
korvelin_own_environment() {
    marker=$1
    shift
    if [ "$(eval echo "\${$marker:-}")" != own ]; then
        exec env -i "$marker=own" PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent LC_ALL=C.UTF-8 TZ=UTC \
            ${KORVELIN_WINDOWS_CACHE:+"KORVELIN_WINDOWS_CACHE=$KORVELIN_WINDOWS_CACHE"} \
            ${KORVELIN_ARM64_CACHE:+"KORVELIN_ARM64_CACHE=$KORVELIN_ARM64_CACHE"} \
            ${KORVELIN_RUNS:+"KORVELIN_RUNS=$KORVELIN_RUNS"} sh "$@"
    fi
    HOME=$(mktemp -d)
    export HOME
}

# The project's version, as project() in CMakeLists.txt writes it once.
korvelin_version() {
    sed -n 's/^project(Korvelin VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt"
}
