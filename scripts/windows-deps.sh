#!/bin/sh
# Builds the two libraries that korvelin.exe links statically, wxWidgets for MSW (base and core)
# and Crypto++, from Debian's own source packages with Debian's MinGW-w64 cross compiler, into a
# prefix outside the work tree. Prints the prefix as its last line.
#
# The prefix is named after the two source versions, the compiler and this script's own text, so
# a second run on the same machine reuses it at once and any change of those builds a new one.
# The first build takes about 20 minutes on two cores.
#   scripts/windows-deps.sh            (KORVELIN_WINDOWS_CACHE overrides /var/cache/korvelin-windows)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
# The libraries' configure and make read CPPFLAGS, LDFLAGS, CONFIG_SITE, MAKEFLAGS and more from
# the environment, and what one caller has set would be built into the cache that every later
# caller takes.
korvelin_own_environment KORVELIN_WINDOWS_DEPS_ENVIRONMENT "$0" "$@"
. "$root/scripts/cleanup.sh"
work=$(mktemp -d)
korvelin_on_exit 'korvelin_stop_marked; rm -rf "$work" "$HOME"'
korvelin_install_deps windows >&2

host=x86_64-w64-mingw32
cache=${KORVELIN_WINDOWS_CACHE:-/var/cache/korvelin-windows}
jobs=$(nproc)

# The source entries are derived from the machine's own binary entries for this release, so
# that apt-get source fetches from the same archive that apt-get install uses.
korvelin_enable_sources() {
    apt-get source --print-uris wxwidgets3.2 >/dev/null 2>&1 && return 0
    . /etc/os-release
    list=/etc/apt/sources.list.d/korvelin-deb-src.sources
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v codename="$VERSION_CODENAME" '
            function flush(   n, s, i, keep) {
                if (types ~ /(^| )deb( |$)/ && types !~ /deb-src/ && uris != "") {
                    n = split(suites, s, " ")
                    keep = ""
                    for (i = 1; i <= n; i++)
                        if (index(s[i], codename) == 1) keep = keep " " s[i]
                    if (keep != "") {
                        printf "Types: deb-src\nURIs: %s\nSuites:%s\nComponents: %s\n", uris, keep, comps
                        if (signed != "") printf "Signed-By: %s\n", signed
                        print ""
                    }
                }
                types = uris = suites = comps = signed = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^[#\t ]/ { next }
            {
                key = tolower($1); sub(/^[^:]*:[ \t]*/, "")
                if (key == "types:") types = $0
                else if (key == "uris:") uris = $0
                else if (key == "suites:") suites = $0
                else if (key == "components:") comps = $0
                else if (key == "signed-by:") signed = $0
            }
            END { flush() }' "$file"
    done >"$list.new"
    # One-line entries, as in sources.list.
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v codename="$VERSION_CODENAME" '
            $1 == "deb" {
                suite = ($2 ~ /^\[/) ? $4 : $3
                if (index(suite, codename) == 1) { $1 = "deb-src"; print }
            }' "$file"
    done >"${list%.sources}.list.new"
    mv "$list.new" "$list"
    mv "${list%.sources}.list.new" "${list%.sources}.list"
    apt-get update -q >&2
}

korvelin_enable_sources
dsc() { apt-get source --print-uris "$1" | awk '{print $2}' | grep '\.dsc$'; }
wx_dsc=$(dsc wxwidgets3.2)
cryptopp_dsc=$(dsc libcrypto++)
key=$( { echo "$wx_dsc $cryptopp_dsc"; $host-g++-posix --version | head -n 1; cat "$0"; } | sha256sum | cut -c1-16)
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

echo "Building the Windows libraries into $prefix (about 20 minutes the first time)" >&2
rm -rf "$prefix"
mkdir -p "$prefix"
mkdir "$work/src"
(cd "$work/src" && apt-get source -q wxwidgets3.2 libcrypto++ >&2)

# Objects that name no folder of this machine: the same libraries from any build folder.
prefix_map="-ffile-prefix-map=$work/src=/usr/src -ffile-prefix-map=$prefix=/usr/local"

# wxWidgets: only what Korvelin and its tests use. The Debian source carries no image or XML
# libraries, and Korvelin needs none on Windows: its icon comes from the resource script.
wx_src=$(find "$work/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*')
mkdir "$wx_src/build-msw"
(
    cd "$wx_src/build-msw"
    ../configure --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
        CC=$host-gcc-posix CXX=$host-g++-posix \
        CFLAGS="-O2 $prefix_map" CXXFLAGS="-O2 $prefix_map" \
        --with-msw --disable-shared --enable-unicode --without-subdirs --enable-repro-build \
        --without-libpng --without-libjpeg --without-libtiff --without-zlib --without-expat \
        --without-liblzma --without-opengl --disable-svg \
        --disable-html --disable-xrc --disable-aui --disable-propgrid --disable-ribbon --disable-stc \
        --disable-richtext --disable-mediactrl --disable-webview --disable-sound \
        --disable-sockets --disable-ipc --disable-url --disable-protocol --disable-fs_inet \
        --disable-webrequest --disable-grid --disable-help --disable-htmlhelp \
        >&2
    make -j"$jobs" >&2
    make install >&2
)

# Crypto++: its makefile recognises MinGW by itself. Windows 7 is the oldest target; the link
# line adds bcrypt for the system's random generator that the library references.
cryptopp_src=$(find "$work/src" -maxdepth 1 -type d -name 'libcrypto++-*')
(
    cd "$cryptopp_src"
    make -j"$jobs" -f GNUmakefile CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib \
        CXXFLAGS="-DNDEBUG -O2 -D_WIN32_WINNT=0x0601 $prefix_map" static >&2
    make -f GNUmakefile PREFIX="$prefix" install-lib >&2
)
# The upstream include name, as Debian's own package also provides it.
ln -sfn crypto++ "$prefix/include/cryptopp"

# What korvelin.exe ships beside the libraries it links: their licences as the source packages
# state them, and the toolkit's own translations of its dialogs and messages.
mkdir -p "$prefix/share/licenses/wxwidgets3.2" "$prefix/share/licenses/libcrypto++" "$prefix/share/wx-locale"
cp "$wx_src/debian/copyright" "$wx_src"/docs/licence.txt "$wx_src"/docs/licendoc.txt "$wx_src"/docs/lgpl.txt \
    "$wx_src"/docs/gpl.txt "$prefix/share/licenses/wxwidgets3.2/"
cp "$cryptopp_src/debian/copyright" "$cryptopp_src/License.txt" "$prefix/share/licenses/libcrypto++/"
cp "$wx_src"/locale/*.po "$prefix/share/wx-locale/"

touch "$prefix/.complete"
echo "$prefix"
