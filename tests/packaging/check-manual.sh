#!/usr/bin/env bash
# A manual page renders without groff or man warnings, carries its
# program's version, names every other program in SEE ALSO, and names every
# option and command its program's --help lists, so they cannot drift apart.
# Usage: check-manual.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2

warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "$page: groff warns:" >&2
    echo "$warnings" >&2
    exit 1
fi
# man itself, at 80 columns, warns of nothing either.
if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: man --warnings says:" >&2
        echo "$warnings" >&2
        exit 1
    fi
fi
# The page's version is the program's: the build's one version string.
version=$("$program" --version)
th_version=$(sed -nE 's/^\.TH .* "pixsav ([^"]*)" .*/\1/p' "$page")
if [ "${version##* }" != "$th_version" ]; then
    echo "$page is of pixsav $th_version; $program --version says: $version" >&2
    exit 1
fi
# SEE ALSO names every other program that has a page here.
see_also=$(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$page" | sed 's/\\-/-/g')
for other in "$(dirname "$page")"/*.[1-9]; do
    name=$(basename "$other")
    [ "$other" -ef "$page" ] && continue
    if ! grep -qE "^\.BR ${name%.*} \(${name##*.}\)" <<<"$see_also"; then
        echo "$page: SEE ALSO does not name ${name%.*}(${name##*.})" >&2
        exit 1
    fi
done
# Plain text, one very long line per paragraph and no hyphenation, so that
# no option is split.
text=$(groff -man -Tascii -P-cbou -rLL=2000n -rHY=0 "$page")

help=$("$program" --help)
# Options: words starting with one or two dashes, and the "/x" letters.
# Commands: the first words of the lines indented by exactly two spaces
# ("show", "set speed").
mapfile -t words < <(
    {
        grep -oE '(^|[][ |,])(--?[a-z][a-z0-9-]*|/[a-z])([] ,|]|$)' <<<"$help" | sed -E 's/^[][ |,]//; s/[] ,|]$//'
        sed -nE 's/^  ((set )?[a-z][a-z-]*)( .*)?$/\1/p' <<<"$help"
    } | sort -u)
if [ ${#words[@]} -eq 0 ]; then
    echo "$program --help lists nothing to look for" >&2
    exit 1
fi
missing=()
for w in "${words[@]}"; do
    grep -qF -- "$w" <<<"$text" || missing+=("$w")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "$page does not mention what $program --help lists: ${missing[*]}" >&2
    exit 1
fi
