#!/bin/sh
# Makes po/korvelin.pot anew from the texts of the program (panel/Texts.h), of the desktop file
# and of the AppStream metainfo, and merges it into every catalog named in po/LINGUAS.
#   scripts/update-translations.sh           the template and the catalogs
#   scripts/update-translations.sh --pot F   only the template, written to F (for the tests)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pot=po/korvelin.pot
[ "${1:-}" = --pot ] && pot=$2
. "$root/scripts/deps.sh"
version=$(korvelin_version "$root")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common="--from-code=UTF-8 --add-comments=TRANSLATORS: --sort-by-file --no-wrap"

# The window's texts, and the toolkit's few that it shows. The algorithm names, the title and the web addresses are not marked.
xgettext $common --language=C++ --keyword=_ --keyword=wxTRANSLATE -o "$work/program.pot" panel/Texts.h worker/ToolkitTexts.h
# The desktop file: its generic name, comment and keywords (its name is the program's).
xgettext $common --language=Desktop -k -kGenericName -kComment -kKeywords \
    -o "$work/desktop.pot" resources/linux/korvelin.desktop.in
# The metainfo, by the AppStream rules that gettext ships; what says translate="no" stays.
xgettext $common --its=/usr/share/gettext/its/metainfo.its \
    -o "$work/metainfo.pot" resources/linux/korvelin.metainfo.xml.in
msgcat --use-first --no-wrap "$work/program.pot" "$work/desktop.pot" "$work/metainfo.pot" |
    sed -e '1,4c\
# The texts of Korvelin to translate.\
# Copyright (C) 2026 The Korvelin developers\
# This file is distributed under the same license as Korvelin (MIT).\
# Made by scripts/update-translations.sh: do not edit.' \
        -e 's/^"Project-Id-Version: PACKAGE VERSION\\n"$/"Project-Id-Version: korvelin '"$version"'\\n"/' \
        -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
        -e '/^"POT-Creation-Date: /d' >"$pot"

[ "${1:-}" = --pot ] && exit 0
for language in $(cat po/LINGUAS); do
    msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching "po/$language.po" "$pot"
done
