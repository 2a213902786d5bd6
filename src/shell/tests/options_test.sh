#!/usr/bin/env bash
# The window's command line without a display: --version and --help answer
# and exit, and the manual page documents every option --help lists.
#   options_test.sh <vextorin> <version> <manual page>
set -uo pipefail
prog="$1" version="$2" manual="$3"
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY
export HOME="$(mktemp -d)"; trap 'rm -rf "$HOME"' EXIT

out="$("$prog" --version 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "--version exited $rc: $out"
[ "$out" = "vextorin $version" ] || fail "--version printed '$out'"

help="$("$prog" --help 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "--help exited $rc: $help"
grep -q -- '--version *Print the version and exit' <<<"$help" || fail "--help does not list --version: $help"
grep -q 'vextorin \[OPTION.*\] \[URL\]' <<<"$help" || fail "--help does not show the URL argument: $help"

"$prog" --no-such-option >/dev/null 2>&1 && fail "an unknown option was accepted"

# Every long option of --help and --help-all is in the manual page.
for opt in $("$prog" --help-all 2>&1 | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -qF -- "${opt//-/\\-}" "$manual" || fail "the manual page does not document $opt"
done
echo "options ok"
