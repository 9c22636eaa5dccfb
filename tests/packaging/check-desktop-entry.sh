#!/usr/bin/env bash
# The configuration dialog's desktop entry: valid for the freedesktop
# specification and starting an installed program.
# Usage: check-desktop-entry.sh FILE.desktop PROGRAM...
set -euo pipefail
entry=$1
shift
desktop-file-validate "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
command=${exec_line%% *}
for program in "$@"; do
    [ "$command" = "$program" ] && exit 0
done
echo "$entry starts \"$command\", which is not installed (installed: $*)" >&2
exit 1
