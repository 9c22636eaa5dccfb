#!/usr/bin/env bash
# The display mode's description for xscreensaver-settings: well-formed
# XML, named after the program (the settings find it by the command's
# name), run with --root as XScreenSaver runs every mode, and a description
# that says where the pictures are chosen and who wrote it.
# Usage: check-xscreensaver-config.sh FILE.xml
set -euo pipefail
xml=$1
xmllint --noout "$xml"
value() { xmllint --xpath "$1" "$xml"; }
fail() {
    echo "$xml: $*" >&2
    exit 1
}
[ "$(value 'string(/screensaver/@name)')" = pixsav ] || fail "the mode's name is not the program's, pixsav"
[ -n "$(value 'string(/screensaver/@_label)')" ] || fail "no _label to list it by"
[ "$(value 'string(/screensaver/command/@arg)')" = --root ] || fail "the command does not add --root"
# The settings' main pane shows the first paragraph and the last, the
# "Written by" line (its year goes into the title).
description=$(value 'string(/screensaver/_description)')
first=$(awk 'NF { found = 1; print; next } found { exit }' <<<"$description")
last=$(awk 'NF { line = $0 } END { print line }' <<<"$description")
grep -qF 'Configure the pictures with "pixsav -c" (a dialog) or "pixsav-import".' <<<"$first" ||
    fail "the first paragraph does not say that pixsav -c and pixsav-import set the pictures"
grep -qE '^Written by .+; [0-9]{4}\.$' <<<"$last" || fail "the last line does not say who wrote it: $last"
