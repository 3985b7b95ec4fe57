#!/bin/sh
# The catalogs are in order: po/korvelin.pot is what scripts/update-translations.sh makes from
# today's sources, and every catalog of po/LINGUAS passes msgfmt --check, translates every text
# of the template and leaves none fuzzy.
set -u
. "$(dirname "$0")/window.sh"
root="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$root/scripts/update-translations.sh" --pot "$out/korvelin.pot"
# Its messages and comments, without the source references: gettext versions count the lines
# of some files differently, which changes no text.
grep -v '^#:' "$out/korvelin.pot" >"$out/made"
grep -v '^#:' "$root/po/korvelin.pot" >"$out/committed"
check "po/korvelin.pot is up to date (scripts/update-translations.sh)" cmp -s "$out/made" "$out/committed"
cmp -s "$out/made" "$out/committed" || diff -u "$out/committed" "$out/made" | head -40
texts=$(msgfmt --statistics -o /dev/null "$out/korvelin.pot" 2>&1 | sed -n 's/.* \([0-9][0-9]*\) untranslated.*/\1/p')
for language in $(cat "$root/po/LINGUAS"); do
    po="$root/po/$language.po"
    check "$language: msgfmt --check" msgfmt --check --check-accelerators='&' -o /dev/null "$po"
    check "$language: each access key once" python3 "$root/tests/access_keys.py" "$po"
    statistics=$(msgfmt --statistics -o /dev/null "$po" 2>&1)
    echo "$language: $statistics"
    check "$language: all $texts texts translated, none fuzzy" [ "$statistics" = "$texts translated messages." ]
    check "$language: the catalog's Language is $language" grep -q "^\"Language: $language\\\\n\"" "$po"
    check "$language: the same texts as the template" sh -c "msgcmp '$po' '$out/korvelin.pot' 2>/dev/null"
    script=$(echo "$language" | sed 's/@.*//; s/_/-/' | tr 'A-Z' 'a-z')
    check "$language: a font for its script is installed" test -n "$(fc-list ":lang=$script" family)"
done
finish
