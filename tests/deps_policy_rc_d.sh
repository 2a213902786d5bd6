#!/usr/bin/env bash
# The package step's policy-rc.d handling, on a temporary root: where none
# exists it puts one that refuses service starts and removes it again, even
# when the install fails; an existing one (a file or a link) stays exactly as
# it was.
set -euo pipefail
deps="$(dirname "$0")/../scripts/deps.sh"
# Sourcing a script without the functions would run the install itself.
grep -q '^policy_rc_d_take()' "$deps" || { echo "FAIL: deps.sh has no policy_rc_d_take"; exit 1; }
source "$deps"
SUDO=""
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/sbin"
f="$root/usr/sbin/policy-rc.d"
# Also from inside the subshells that stand for an install.
fail() { echo "FAIL: $*" | tee -a "$root/failed"; exit 1; }
failed() { [ ! -e "$root/failed" ] || exit 1; }
state() { { stat -c '%F %a' "$f"; readlink "$f" || cat "$f"; } 2>/dev/null || echo absent; }

# None there: refused starts while installing, nothing left after, whether
# the install succeeds or fails.
for result in true false; do
  ( policy_rc_d_take "$root"; trap policy_rc_d_restore EXIT
    [ -x "$f" ] || fail "no policy-rc.d while installing"
    rc=0; "$f" ssh start || rc=$?
    [ "$rc" -eq 101 ] || fail "policy-rc.d answers $rc, not 101"
    $result ) || true
  failed
  [ "$(state)" = absent ] || fail "left behind after an install that ran $result: $(state)"
done

# The administrator's own: a file that allows starts, then a dangling link.
printf '#!/bin/sh\nexit 0\n' > "$f"; chmod 750 "$f"
before="$(state)"
( policy_rc_d_take "$root"; trap policy_rc_d_restore EXIT
  [ "$(state)" = "$before" ] || fail "changed while installing: $(state)"
  false ) || true
failed
[ "$(state)" = "$before" ] || fail "changed after the install: $(state)"
rm "$f"; ln -s /nonexistent/policy-rc.d "$f"
before="$(state)"
( policy_rc_d_take "$root"; trap policy_rc_d_restore EXIT ) || true
[ "$(state)" = "$before" ] || fail "a link was replaced: $(state)"
echo "policy-rc.d: put and removed when absent; an existing one left as it was"
