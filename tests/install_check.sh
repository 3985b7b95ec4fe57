#!/bin/sh
# A staged install (DESTDIR) passes the checks of an installed Korvelin (installed_check.sh).
set -u
build="$1"
app_id="$2"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null
sh "$(dirname "$0")/installed_check.sh" "$stage/usr/local" "$app_id"
